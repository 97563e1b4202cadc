#!/usr/bin/env bash
# Builds DOBRANA and starts it on a demo data directory (./demo, made afresh when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null && cmake --build --preset default
export LANG=C.UTF-8
if [ -x build/bin/dobrana ] && [ -x build/bin/dobrana-demo ]; then
  [ -d demo ] || build/bin/dobrana-demo demo
  cd demo && exec ../build/bin/dobrana
fi
exec build/bin/pc-demo
