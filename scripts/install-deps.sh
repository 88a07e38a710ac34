#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Tesserae needs.
# Safe to run again: apt skips what is already there. Uses sudo only when not root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git clang-format clang libclang-rt-14-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libspng-dev libturbojpeg0-dev libcurl4-openssl-dev nlohmann-json3-dev
  libcpp-httplib-dev libgtest-dev libbenchmark-dev libgif-dev
  fonts-dejavu-core xvfb xdotool imagemagick python3 zenity
  ccache libsqlite3-dev libvorbis-dev vorbis-tools zlib1g-dev poppler-utils qpdf
  nginx-light
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
  exit 0
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
# nginx (the catalogue site's tests run their own, on loopback) would start a system
# server on port 80 as it installs; in a container with no init that start fails the
# install. A policy that refuses service starts is put in place for the install only.
policy=/usr/sbin/policy-rc.d
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | "${sudo_cmd[@]}" tee "$policy" >/dev/null
  "${sudo_cmd[@]}" chmod 755 "$policy"
  trap '"${sudo_cmd[@]}" rm -f "$policy"' EXIT
fi
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
