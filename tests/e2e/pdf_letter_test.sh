#!/usr/bin/env bash
# A letter of DOBRANA on today's printers: the invoice of a demo stay, chosen in the letters menu
# and printed with the diskette's template and printer settings through a port whose command is
# dobrana-pdf; the PDF holds the letter's text.
source "$(dirname "$0")/lib.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
diskette="$DOBRANA_BIN/../dist"
[ -f "$diskette/RECHNUNG.APT" ] || fail "no RECHNUNG.APT on the diskette"
data="$E2E_DIR/data"
"$AT_TIME" '1997-03-05 10:00:00' "$DOBRANA_BIN/dobrana-demo" "$data" >/dev/null || fail "dobrana-demo failed"
cp "$diskette/RECHNUNG.APT" "$diskette/DRUCKER.KNF" "$data/"
# Print mode "(i)ntern" only: the letter goes to the printer and nowhere else.
printf '\x01' | dd of="$data/DOBRANA.KNF" bs=1 seek=63 count=1 conv=notrunc status=none
flags=$(od -An -tu1 -j63 -N1 "$data/DOBRANA.KNF" | tr -d ' ')
[ "$flags" = 1 ] || fail "flags not set: $flags"
export DOBRANA_LPT1="|'$DOBRANA_BIN/dobrana-pdf' --out '$E2E_DIR/pdf/rechnung.pdf'"
unset DOBRANA_LPT2 DOBRANA_LPT3 DOBRANA_LPT4

start_program "$data" "$AT_TIME" '1997-03-05 10:00:00' "$DOBRANA_BIN/dobrana"
wait_for "Willkommen in der"
keys -l demo
keys Enter
wait_for "V E R W A L T U N G"
invoice_of_customer_1

pdf="$E2E_DIR/pdf/rechnung.pdf"
for ((i = 0; i < 600; i++)); do
  [ -s "$pdf" ] && pdfinfo "$pdf" >/dev/null 2>&1 && break
  sleep 0.05
done
pdfinfo "$pdf" >/dev/null 2>&1 || fail "no PDF after the invoice was printed: $(screen)"
text=$(pdftotext -layout "$pdf" -)
for expected in "Rechnung" "Albrecht" "Lindenweg 4" "80331 München"; do
  grep -qF -- "$expected" <<<"$text" || fail "PDF text lacks \"$expected\": $text"
done
keys 0
wait_for "Wollen Sie die Dobrana wirklich verlassen (j/n) ?"
keys j
[ "$(wait_exit)" = 0 ] || fail "exit code $(cat "$E2E_DIR/exit-code")"
# The invoice date is in the stay: offset 68 of its record (the list is ordered by arrival).
found=0
for n in 0 1 2 3 4; do
  [ "$(od -An -tu1 -j $((n * 78 + 68)) -N1 "$data/LISTEN.DAT" | tr -d ' ')" = 5 ] && found=1
done
[ "$found" = 1 ] || fail "no invoice date of the 5th in LISTEN.DAT"
echo "PASS"
