#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/ and runs each one for FUZZ_SECONDS
# (default 30), all at once. New inputs go to build-fuzz/corpus/<target>; the
# seeds in fuzz/corpus/ are only read. A crash, leak or UB report fails the run and
# leaves the input in build-fuzz/. FUZZ_BUILD_DIR may name a build already configured
# with TESSERAE_FUZZ=ON (CI's sanitizer build): its configuration is kept and only the
# fuzz targets are built in it. Usage: scripts/fuzz.sh [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-30}
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(image_decode catalogue pref_file script_parse config time_lapse)
# The JSON readers' seeds include a document nested 60,000 levels deep (120 KB): the
# longest input must reach it, or mutations never come near that depth.
max_len() {
  case $1 in
    catalogue | pref_file | config) echo 131072 ;;
    *) echo 4096 ;;
  esac
}

if ! grep -qs '^TESSERAE_FUZZ:BOOL=ON$' "$build_dir/CMakeCache.txt"; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTESSERAE_FUZZ=ON -DTESSERAE_BENCH=OFF -DTESSERAE_SDL=OFF >/dev/null
fi
cmake --build "$build_dir" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$build_dir/corpus/$t" "$build_dir/crashes/$t"
  "$build_dir/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len="$(max_len "$t")" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build_dir/crashes/$t/" "$build_dir/corpus/$t" "fuzz/corpus/$t" \
    >"$build_dir/fuzz_$t.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build_dir/fuzz_$t.log")
    echo "fuzz: $t: ${runs:-?} runs in ${seconds} s, nothing found"
  else
    status=1
    echo "fuzz: $t FAILED; its output ($build_dir/fuzz_$t.log) ends:"
    tail -n 40 "$build_dir/fuzz_$t.log"
  fi
done
exit $status
