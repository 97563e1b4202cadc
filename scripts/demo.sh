#!/usr/bin/env bash
# Builds DOBRANA and starts it on a demo data directory (./demo, made afresh when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Only the two programs it runs: no tests, no benchmarks.
cmake --preset default >/dev/null && cmake --build --preset default --target dobrana dobrana-demo
export LANG=C.UTF-8
[ -d demo ] || build/bin/dobrana-demo demo
cd demo && exec ../build/bin/dobrana
