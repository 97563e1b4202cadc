#!/usr/bin/env bash
# An address file whose change was killed half-way: the next start offers the repair, "j" repairs
# it, and every customer is there, in the file and on the address screen.
source "$(dirname "$0")/lib.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
data="$E2E_DIR/data"
"$AT_TIME" '1997-03-05 10:00:00' "$DOBRANA_BIN/dobrana-demo" "$data" >/dev/null || fail "dobrana-demo failed"
cp "$data/ADRESSEN.DAT" "$E2E_DIR/before"

# A new street for customer 2, killed at its second write: the index of after the change is on
# the disk, the lines are still those of before.
rc=0
{ "$DOBRANA_BIN/address-change-kill" "$data" ADRESSEN.DAT 2 \
  "Brandt, Erika, Am Alten Hafen 17, 20457 Hamburg, 040/7654321, , , , , , , 2, " 2; } 2>/dev/null || rc=$?
[ "$rc" = 137 ] || fail "the change was not killed (exit code $rc)"
[ "$(head -c 6 "$data/ADRESSEN.DAT")" = FIEFiI ] || fail "no marker in the killed file"
cp "$data/ADRESSEN.DAT" "$E2E_DIR/killed"

start_program "$data" "$AT_TIME" '1997-03-05 10:00:00' "$DOBRANA_BIN/dobrana"
wait_for "Willkommen in der"
keys -l demo
keys Enter
wait_for "Soll die Adressdatei repariert werden (j/n) ?"
screen | grep -qF "unveränderte Datei bleibt als ADRESSEN.DEF erhalten." || fail "no word of the copy"
keys j
wait_for "V E R W A L T U N G"
cmp -s "$data/ADRESSEN.DAT" "$E2E_DIR/before" || fail "the repaired file is not the one of before the change"
cmp -s "$data/ADRESSEN.DEF" "$E2E_DIR/killed" || fail "the refused file was not kept"

# Every customer on the address screen: the list at its left shows them all.
keys 1
wait_for "Kunde Nr. 1"
row=0
for name in Albrecht Brandt Lehmann Schäfer Öztürk; do
  screen_row $row | grep -q "^ *$((row + 1)) $name " || fail "row $row: \"$(screen_row $row)\", expected $name"
  row=$((row + 1))
done
keys Escape
wait_for "V E R W A L T U N G"
keys 0 j
[ "$(wait_exit)" = 0 ] || fail "exit code $(cat "$E2E_DIR/exit-code")"
echo PASS
