#!/usr/bin/env bash
# Builds the game for the browser into build-web/site/ (serve it with
# scripts/serve-web.sh). Installs what is missing: Debian's emscripten, a deb-src
# line, and the source packages of the libraries the game links, which are built
# for wasm once into a cache outside the checkout and reused after that:
#   ${TESSERAE_WEB_CACHE:-${XDG_CACHE_HOME:-~/.cache}/tesserae-web}
# Emscripten's own ports download at build time, so none is used.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cache=${TESSERAE_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tesserae-web}
prefix=$cache/prefix
jobs=${JOBS:-8}
out=$root/build-web
native=${BUILD_DIR:-build}
# Debian's emscripten works offline only with its node modules on this path.
export NODE_PATH=/usr/share/nodejs

sudo_if_needed() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
say() { echo "build-web: $*"; }

# One build at a time changes the library cache (two clones, or CI beside a
# developer): the others wait here, then find the libraries built. The lock is held
# shared while the game builds against them, so nobody rebuilds one under it. Once
# this script (the same recipes) has built them all, a build only reads the cache, and
# its lock stays shared: it waits for no other game's build.
mkdir -p "$cache"
exec 9>"$cache/.lock"
lock() {
  if ! flock -n "$1" 9; then
    say "waiting for another build to finish with $cache"
    flock "$1" 9
  fi
}
all_built=$prefix/.built-all-$(sha256sum "$root/scripts/build-web.sh" | cut -c1-16)
lock -s
[ -e "$all_built" ] || lock -x

# --- what has to be on the machine -----------------------------------------------
scripts/install-deps.sh
missing=()
command -v emcc >/dev/null || missing+=(emscripten)
command -v dpkg-source >/dev/null || missing+=(dpkg-dev)
command -v brotli >/dev/null || missing+=(brotli)
[ -d /usr/include/nlohmann ] || missing+=(nlohmann-json3-dev)
command -v tclsh >/dev/null || missing+=(tcl)  # SQLite's makefile generates its one-file source with it
if [ ${#missing[@]} -gt 0 ]; then
  sudo_if_needed apt-get update -q
  sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
fi
src_list=/etc/apt/sources.list.d/tesserae-web-src.sources
libs="libsdl2 libsdl2-ttf libsdl2-mixer freetype zlib libspng libjpeg-turbo giflib sqlite3"
need_sources=0
for lib in $libs; do
  [ -d "$cache/src/$lib" ] || need_sources=1
done
if [ $need_sources -eq 1 ] && ! apt-cache showsrc libsdl2 2>/dev/null | grep -q '^Version'; then
  if [ ! -e $src_list ]; then
    say "adding a deb-src line ($src_list)"
    sudo_if_needed tee $src_list >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  fi
  sudo_if_needed apt-get update -q
fi

# --- the libraries, from Debian's source packages -----------------------------------
mkdir -p "$cache/src" "$prefix"
# Unpacks source package $1 into $cache/src/$1 once.
fetch() {
  local pkg=$1 dir=$cache/src/$1
  [ -d "$dir" ] && return 0
  local tmp
  tmp=$(mktemp -d "$cache/src/.fetch-XXXXXX")
  say "fetching the source of $pkg"
  (cd "$tmp" && apt-get source -q "$pkg" >apt.log 2>&1) || {
    cat "$tmp/apt.log" >&2
    exit 1
  }
  local unpacked
  unpacked=$(find "$tmp" -mindepth 1 -maxdepth 1 -type d | head -n1)
  mv "$unpacked" "$dir"
  rm -rf "$tmp"
}

# Records that package $1 was built by this recipe with arguments $2...; true when
# the prefix already has that build.
is_built() {
  local pkg=$1
  shift
  [ -f "$prefix/.built-$pkg" ] && [ "$(cat "$prefix/.built-$pkg")" = "$(recipe_of "$pkg" "$@")" ]
}
recipe_of() {
  local pkg=$1
  shift
  echo "$recipe_version $(head -n1 "$cache/src/$pkg/debian/changelog") $*"
}

# Builds source package $1 with CMake (extra arguments are its options) and installs
# it into the prefix, unless the same recipe already did. $cmake_subdir picks a
# folder inside the source.
recipe_version=1
build_lib() {
  local pkg=$1
  shift
  is_built "$pkg" "$@" && return 0
  say "building $pkg for wasm (log: $cache/build/$pkg.log)"
  local bdir=$cache/build/$pkg
  rm -rf "$bdir"
  mkdir -p "$bdir"
  {
    emcmake cmake -S "$cache/src/$pkg" -B "$bdir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
      -DBUILD_SHARED_LIBS=OFF "$@" &&
      cmake --build "$bdir" -j "$jobs" && cmake --install "$bdir"
  } >"$cache/build/$pkg.log" 2>&1 || {
    tail -n 40 "$cache/build/$pkg.log" >&2
    say "building $pkg failed"
    return 1
  }
  recipe_of "$pkg" "$@" >"$prefix/.built-$pkg"
}

# zlib's CMake file wants a Windows resource the Debian source leaves out; its own
# configure script builds the static library alone.
build_zlib() {
  is_built zlib configure && return 0
  say "building zlib for wasm (log: $cache/build/zlib.log)"
  rm -rf "$cache/build/zlib"
  cp -r "$cache/src/zlib" "$cache/build/zlib"
  (cd "$cache/build/zlib" && emconfigure ./configure --static --prefix="$prefix" && emmake make -j "$jobs" install) \
    >"$cache/build/zlib.log" 2>&1 || {
    tail -n 40 "$cache/build/zlib.log" >&2
    say "building zlib failed"
    return 1
  }
  recipe_of zlib configure >"$prefix/.built-zlib"
}

# Compiles C files of source package $1 into lib$2.a and installs header $3; the rest
# are the files, relative to the source. For libraries whose own build cannot leave
# out what the web has no use for (libspng's shared library, giflib's tools).
build_c_files() {
  local pkg=$1 lib=$2 header=$3
  shift 3
  is_built "$pkg" "$@" && return 0
  say "building $pkg for wasm"
  local bdir=$cache/build/$pkg objects=()
  rm -rf "$bdir"
  mkdir -p "$bdir" "$prefix/lib" "$prefix/include"
  for f in "$@"; do
    emcc -O2 -I"$prefix/include" -I"$cache/src/$pkg" -c "$cache/src/$pkg/$f" -o "$bdir/$(basename "$f" .c).o"
    objects+=("$bdir/$(basename "$f" .c).o")
  done
  rm -f "$prefix/lib/lib$lib.a"
  emar rcs "$prefix/lib/lib$lib.a" "${objects[@]}"
  cp "$cache/src/$pkg/$header" "$prefix/include/"
  recipe_of "$pkg" "$@" >"$prefix/.built-$pkg"
}

# SQLite's one-file source (sqlite3.c) is generated by its own makefile, natively;
# then compiled for wasm: no threads (the page has none), nothing the backups do not
# use, and for size, since it is on every first visit.
sqlite_flags=(-Os -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_DQS=0
  -DSQLITE_OMIT_DEPRECATED -DSQLITE_OMIT_SHARED_CACHE -DSQLITE_OMIT_PROGRESS_CALLBACK -DSQLITE_OMIT_JSON
  -DSQLITE_OMIT_UTF16 -DSQLITE_OMIT_COMPLETE -DSQLITE_OMIT_DECLTYPE -DSQLITE_OMIT_TCL_VARIABLE
  -DSQLITE_LIKE_DOESNT_MATCH_BLOBS -DSQLITE_MAX_EXPR_DEPTH=0)
build_sqlite() {
  is_built sqlite3 "${sqlite_flags[@]}" && return 0
  say "building sqlite3 for wasm (log: $cache/build/sqlite3.log)"
  local bdir=$cache/build/sqlite3
  rm -rf "$bdir"
  mkdir -p "$bdir" "$prefix/lib" "$prefix/include"
  {
    (cd "$bdir" && "$cache/src/sqlite3/configure" --disable-tcl && make -j "$jobs" sqlite3.c) &&
      emcc "${sqlite_flags[@]}" -c "$bdir/sqlite3.c" -o "$bdir/sqlite3.o" &&
      rm -f "$prefix/lib/libsqlite3.a" && emar rcs "$prefix/lib/libsqlite3.a" "$bdir/sqlite3.o" &&
      cp "$bdir/sqlite3.h" "$prefix/include/"
  } >"$cache/build/sqlite3.log" 2>&1 || {
    tail -n 40 "$cache/build/sqlite3.log" >&2
    say "building sqlite3 failed"
    return 1
  }
  recipe_of sqlite3 "${sqlite_flags[@]}" >"$prefix/.built-sqlite3"
}

for lib in $libs; do fetch $lib; done
mkdir -p "$cache/build"

# SDL2's configure is a few minutes of serial checks: it runs beside the others.
build_lib libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF &
sdl_pid=$!
build_zlib
build_sqlite
build_c_files libspng spng spng/spng.h spng/spng.c
build_c_files giflib gif gif_lib.h dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_font.c gif_hash.c \
  openbsd-reallocarray.c quantize.c
# CMake misreads type sizes from a wasm object; these are wasm32's.
build_lib libjpeg-turbo -DHAVE_SIZE_T=TRUE -DSIZE_T=4 -DHAVE_UNSIGNED_LONG=TRUE -DUNSIGNED_LONG=4 -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=ON
# FreeType's gzip module uses our zlib: its built-in copy would clash with it at link time.
build_lib freetype -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
  -DFT_DISABLE_BROTLI=ON
wait $sdl_pid
build_lib libsdl2-ttf -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF
# Ogg Vorbis (the game's sounds) through the decoder inside SDL_mixer's source, and WAV.
build_lib libsdl2-mixer -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
  -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_GME=OFF -DSDL2MIXER_WAVE=ON
# JSON is header-only: the wasm build sees the host's headers through a folder of
# their own, so no other host header leaks in.
mkdir -p "$prefix/include"
[ -e "$prefix/include/nlohmann" ] || ln -s /usr/include/nlohmann "$prefix/include/nlohmann"
touch "$all_built"
flock -s 9

# --- the game ------------------------------------------------------------------------
# The sounds and pictures come from the native build's tools; the catalogue server
# and its sample pictures are for scripts/serve-web.sh --with-catalogue.
say "building the assets and the catalogue server natively ($native)"
cmake -S . -B "$native" -G Ninja >/dev/null
cmake --build "$native" -j "$jobs" --target tesserae_sounds tesserae_pictures tesserae_catalogue_server \
  tesserae_catalogue_sample
say "building the game for wasm"
# Through ccache when it is there, as the native build is.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
emcmake cmake -S platform/web -B "$out/game" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
  -DTESSERAE_WEB_PREFIX="$prefix" -DTESSERAE_WEB_ASSETS="$root/$native/assets" >/dev/null
cmake --build "$out/game" -j "$jobs"

site=$out/site
mkdir -p "$site"
cp "$out/game/tesserae.js" "$out/game/tesserae.wasm" "$out/game/tesserae.data" "$site/"
cp platform/web/site/index.html platform/web/site/manifest.webmanifest platform/web/site/icon-*.png "$site/"
# The music, fetched by the page after its home screen is up.
mkdir -p "$site/music"
cp "$root/$native"/assets/sounds/MainMusic*.ogg "$site/music/"
# The page's settings: kept when someone has put their own there. A new one points at
# the local catalogue server with a key of its own.
if [ ! -e "$site/config.json" ]; then
  key=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  sed "s/@KEY@/$key/" platform/web/site/config.json >"$site/config.json"
fi
# The service worker, named by a hash of the files it keeps offline.
say "version $(platform/web/service_worker.py "$site")"
# Served precompressed (scripts/serve-web.sh, or any static host told to): the wasm,
# its data and its JavaScript, beside each file, brotli and gzip. Brotli's best level
# takes seconds a megabyte, so the files run at once, and one whose bytes were
# compressed before is taken from the cache (entries unused for a week go).
compressed=$cache/compressed
mkdir -p "$compressed"
find "$compressed" -type f -atime +7 -delete
compress() {
  local f=$site/$1 kept
  kept=$compressed/$(sha256sum "$f" | cut -d' ' -f1).br
  if [ ! -s "$kept" ]; then
    brotli -q 11 -f -o "$kept.$$" "$f"
    mv "$kept.$$" "$kept"
  fi
  cp "$kept" "$f.br"
  gzip -9 -n -k -f "$f"
}
pids=()
for f in tesserae.wasm tesserae.data tesserae.js; do
  compress "$f" &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done
say "built $site ($(du -sh --exclude='*.gz' --exclude='*.br' "$site" | cut -f1), $(du -cb "$site"/*.br | tail -n1 | cut -f1) bytes in brotli); serve it with scripts/serve-web.sh"
