#!/usr/bin/env bash
# The address list to a print command that fails: the not-ready dialog at the end of the list,
# Esc gives the printout up and the address screen is back.
source "$(dirname "$0")/lib.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
data="$E2E_DIR/data"
"$DOBRANA_BIN/dobrana-demo" "$data" >/dev/null || fail "dobrana-demo failed"
rm -f "$data/LISTEN.DAT" "$data/JEAR.DAT"

start_program "$data" env DOBRANA_LPT1='|false' "$AT_TIME" '1997-03-05 10:00:00' "$DOBRANA_BIN/dobrana"
wait_for "Willkommen in der"
keys -l demo
keys Enter
wait_for "V E R W A L T U N G"
keys 1
wait_for "Drucken:<D>"
keys d
wait_for "Sollen die Adressen wirklich ausgedruckt werden (j/n) ?"
keys j
wait_for "Drucker nicht bereit !"
wait_for "Abbruch mit  << Esc >>  !"
keys Escape
for ((i = 0; i < 200; i++)); do
  screen | grep -qF "Drucker nicht bereit" || break
  sleep 0.05
done
screen | grep -qF "Drucker nicht bereit" && fail "the dialog stayed after Esc"
wait_for "Drucken:<D>"
keys Escape
wait_for "V E R W A L T U N G"
keys 0
wait_for "Wollen Sie die Dobrana wirklich verlassen (j/n) ?"
keys j
[ "$(wait_exit)" = 0 ] || fail "exit code $(cat "$E2E_DIR/exit-code"), expected 0"
echo "PASS"
