#!/usr/bin/env bash
# dobrana-kalender import on the demo house: refused while DOBRANA runs there, entered once it has
# ended, and the entered stays shown by DOBRANA's reservation table.
source "$(dirname "$0")/lib.sh"
data="$E2E_DIR/data"
calendar="$DOBRANA_SOURCE/tests/tools/kalender/calendars/all_day.ics"
"$DOBRANA_BIN/dobrana-demo" "$data" >/dev/null || fail "dobrana-demo failed"
before=$(stat -c %s "$data/LISTEN.DAT")

start_program "$data" "$DOBRANA_BIN/dobrana"
wait_for "Willkommen in der"
code=0
out=$("$DOBRANA_BIN/dobrana-kalender" import "$data" --wohnung 1 "$calendar" --eintragen 2>&1) || code=$?
[ "$code" = 75 ] || fail "import while DOBRANA runs: exit code $code, $out"
grep -q "DOBRANA" <<<"$out" || fail "the refusal does not name DOBRANA: $out"
grep -q "Nichts wurde eingetragen." <<<"$out" || fail "the refusal does not say nothing was entered: $out"
[ "$(stat -c %s "$data/LISTEN.DAT")" = "$before" ] || fail "LISTEN.DAT changed while DOBRANA ran"

keys -l demo
keys Enter
wait_for "V E R W A L T U N G"
keys 0
wait_for "Wollen Sie die Dobrana wirklich verlassen (j/n) ?"
keys j
[ "$(wait_exit)" = 0 ] || fail "DOBRANA did not end with 0"

code=0
out=$("$DOBRANA_BIN/dobrana-kalender" import "$data" --wohnung 1 "$calendar" --eintragen 2>&1) || code=$?
[ "$code" = 1 ] || fail "import after DOBRANA: exit code $code (a conflict was expected), $out"
grep -q "^Konflikt: 08.08.2027 – 11.08.2027 .* mit Kunde 3 Lehmann" <<<"$out" || fail "no conflict with Lehmann: $out"
grep -q "eingetragen 3" <<<"$out" || fail "three bookings were to be entered: $out"
[ "$(stat -c %s "$data/LISTEN.DAT")" = $((before + 3 * 78)) ] || fail "LISTEN.DAT does not hold three stays more"

# DOBRANA reads them: the portal's customer in the table of flat 1.
next_session
start_program "$data" "$DOBRANA_BIN/dobrana"
wait_for "Willkommen in der"
keys -l demo
keys Enter
wait_for "V E R W A L T U N G"
keys 2
wait_for "Die Übersicht für Appartement Nr. 1:"
wait_for "Ferienpor"
screen | grep -q "^   6│Ferienpor│10. 7.27│12. 7.27│" || fail "the first portal stay is not the first row"
