#!/usr/bin/env bash
# Instructions of the LZW decoder against libtiff's, per LZW image of the TIFF benchmark, counted by
# callgrind: the reader's LzwDecoder (set-up, rows, strip ends, its strip reads) against libtiff's
# TIFFReadEncodedStrip (the strip's read, its set-up and decoding), one whole-image read each.
# callgrind switches counting at the entry and exit of a function it is told of, so only the
# outermost functions are named.
# Usage: bench/printing/lzw_instructions.sh [bench program] [name filter]
set -euo pipefail
bench=${1:-build-strict/bin/printing_tiff_bench}
filter=${2:-lzw}
count() {  # side name toggle... → instructions
  local side=$1 name=$2
  shift 2
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "${@/#/--toggle-collect=}" "$bench" \
    --benchmark_filter="^$side/$name\$" --benchmark_repetitions=1 --benchmark_min_time=0 \
    --benchmark_enable_random_interleaving=false 2>&1 >/dev/null | sed -n 's/.*Collected : //p'
}
printf '%-28s %14s %14s %7s\n' image reader libtiff ratio
worst=0
for name in $("$bench" --benchmark_list_tests | sed -n "s|^Dobrana/||p" | grep -- "$filter"); do
  ours=$(count Dobrana "$name" 'printing::LzwDecoder::LzwDecoder*' 'printing::LzwDecoder::Start*' \
    'printing::LzwDecoder::DecodeRow*' 'printing::LzwDecoder::FinishStrip*')
  theirs=$(count Libtiff "$name" TIFFReadEncodedStrip)
  ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.3f", a / b }')
  printf '%-28s %14s %14s %7s\n' "$name" "$ours" "$theirs" "$ratio"
  worst=$(awk -v a="$ratio" -v w="$worst" 'BEGIN { print (a > w ? a : w) }')
done
echo "highest ratio: $worst"
