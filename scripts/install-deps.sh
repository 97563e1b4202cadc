#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing.
set -euo pipefail
packages=(cmake g++ clang libclang-rt-14-dev make pkg-config libncurses-dev libgtest-dev libgmock-dev
          libbenchmark-dev tmux faketime libsqlite3-dev libtiff-dev libtiff-tools locales
          libcairo2-dev fonts-dejavu-core poppler-utils python3 man-db libical-dev python3-icalendar
          dpkg-dev fakeroot lintian file gzip)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
