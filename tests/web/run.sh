#!/usr/bin/env bash
# The browser end-to-end suite: builds the page (scripts/build-web.sh, which installs
# what it needs), installs Debian's chromium and the pinned playwright-core when
# missing (never a browser of playwright's own), and runs the phone and desktop
# suites in headless Chromium against the page, the catalogue server beside it.
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir=${BUILD_DIR:-build}
scripts/build-web.sh
cmake --build "$build_dir" -j "${JOBS:-8}" --target tesserae_catalogue_server tesserae_catalogue_sample tesserae_make
if ! command -v chromium >/dev/null && [ -z "${TESSERAE_CHROMIUM:-}" ]; then
  if [ "$(id -u)" -eq 0 ]; then apt_get=(apt-get); else apt_get=(sudo apt-get); fi
  "${apt_get[@]}" update -q
  DEBIAN_FRONTEND=noninteractive "${apt_get[@]}" install -y -q chromium
fi
cd tests/web
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund
# Every suite file here runs, one at a time (each starts its own browser and servers).
node --test --test-concurrency=1 ./*.test.mjs
