#!/usr/bin/env bash
# Builds DOBRANA and starts it on a demo data directory (./demo, made afresh when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Only the programs it runs (and the PDF printer they print with) and the sample letters: no tests,
# no benchmarks.
cmake --preset default >/dev/null && cmake --build --preset default --target dobrana dobrana-demo dobrana-vorlage dobrana-pdf sample_templates
export LANG=C.UTF-8
[ -d demo ] || build/bin/dobrana-demo demo
# The sample letters and the demo house's printer settings, unless the directory has its own.
for f in RESERV.APT RESBEST.APT RECHNUNG.APT DRUCKER.KNF; do
  [ -e "demo/$f" ] || cp "build/dist/$f" demo/
done
# The demo house's own sender in its letters (an owner does this once with "EDITOR absender").
build/bin/dobrana-vorlage absender demo scripts/demo-absender.txt >/dev/null
cd demo && exec ../build/bin/dobrana
