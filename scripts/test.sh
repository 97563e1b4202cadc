#!/usr/bin/env bash
# Builds everything and runs every test: the strict build (warnings are errors; it builds the
# benchmarks too, so they keep compiling), the sanitizer build, a short fuzzing run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export LANG=C.UTF-8 LC_ALL=C.UTF-8
cmake --preset asan >/dev/null && cmake --build --preset asan
ctest --preset asan -LE e2e
cmake --preset fuzz >/dev/null && cmake --build --preset fuzz
ctest --preset fuzz
cmake --preset strict >/dev/null && cmake --build --preset strict
ctest --preset strict
