#!/usr/bin/env bash
# DOBRANA printing through a port whose command is dobrana-pdf: the address list of the demo house
# becomes one PDF when the program waits for the next key, with the customers' text in it.
source "$(dirname "$0")/lib.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
data="$E2E_DIR/data"
"$AT_TIME" '1997-03-05 10:00:00' "$DOBRANA_BIN/dobrana-demo" "$data" >/dev/null || fail "dobrana-demo failed"
export DOBRANA_LPT1="|'$DOBRANA_BIN/dobrana-pdf' --out '$E2E_DIR/pdf/adressen-%H%M%S.pdf'"
unset DOBRANA_LPT2 DOBRANA_LPT3 DOBRANA_LPT4

start_program "$data" "$AT_TIME" '1997-03-05 10:00:00' "$DOBRANA_BIN/dobrana"
wait_for "Willkommen in der"
keys -l demo
keys Enter
wait_for "V E R W A L T U N G"
keys 1
wait_for "ResDaten:<R>"
keys D
wait_for "Sollen die Adressen wirklich ausgedruckt werden (j/n) ?"
keys j

pdf=""
for ((i = 0; i < 200; i++)); do
  pdf=$(ls "$E2E_DIR"/pdf/adressen-*.pdf 2>/dev/null | head -1 || true)
  [ -n "$pdf" ] && pdfinfo "$pdf" >/dev/null 2>&1 && break
  sleep 0.05
done
[ -n "$pdf" ] || fail "no PDF after the address list was printed"
[ "$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')" = 1 ] || fail "pages: $(pdfinfo "$pdf")"
text=$(pdftotext -layout "$pdf" -)
for expected in "Albrecht, Hans (" "Lindenweg 4   ;   80331 München" "Tel.(privat): 089/1234567" "Öztürk, Moritz (" \
  "Gartenstraße 9   ;   50667 Köln"; do
  grep -qF -- "$expected" <<<"$text" || fail "PDF text lacks \"$expected\": $text"
done
echo "PASS"
