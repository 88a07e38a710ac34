#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit, integration, end to end).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh "$@"
build_dir=${BUILD_DIR:-build}
# More at once than there are cores: the end-to-end tests, started first, mostly wait
# on real seconds in their windows.
ctest --test-dir "$build_dir" --output-on-failure -j "$(($(nproc) + 4))"
