#!/usr/bin/env bash
# The reservation table of DOBRANA in a real terminal: from "R" on the address screen through the
# keys it leaves in the keyboard buffer to a new stay, a price in euros, a move, a free-dates
# search, "S" and the end; then a hang-up and a termination signal after an unsaved change.
source "$(dirname "$0")/lib.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
data="$E2E_DIR/data"
# The demo's stays in the year the program runs in.
"$AT_TIME" '1997-03-05 10:00:00' "$DOBRANA_BIN/dobrana-demo" "$data" >/dev/null || fail "dobrana-demo failed"

# The DOBRANA of the session: a child of the pane's shell (at-time execs it).
program_pid() { pgrep -P "$(pane pane_pid)" -x dobrana; }
marker() { od -An -tu1 -j66 -N1 "$data/DOBRANA.KNF" | tr -d ' '; }
# record FILE N: the 78 bytes of record N as decimal numbers, one a line.
record() { od -An -tu1 -v -j $(($2 * 78)) -N 78 "$1" | tr -s ' ' '\n' | sed '/^$/d'; }
byte() { record "$1" "$2" | sed -n "$(($3 + 1))p"; }

run_to_menu() {
  next_session
  start_program "$data" "$AT_TIME" '1997-03-05 10:00:00' "$DOBRANA_BIN/dobrana"
  wait_for "Willkommen in der"
  [ -n "$1" ] && keys -l "$1"
  keys Enter
  wait_for "V E R W A L T U N G"
}

# --- From the address screen to a new stay, and what the table does with it.
run_to_menu demo
keys 1
wait_for "ResDaten:<R>"
keys R
wait_for "rungsdaten eingegeben werden (j/n) ?"
keys j
wait_for "In welches Appartement ziehen"
keys 2
# The keys in the buffer open the table of flat 2, ask for the customer, confirm and choose the
# flat: the arrival is what is left to type.
wait_for "Geben Sie das Anreise-"
screen | grep -qF "In welches Appartement sollen die Gäste ziehen (1 -> 4) ? 2" || fail "flat not chosen"
keys -l " 1. 6.1997"
keys Enter
keys -l " 8. 6.1997"
keys Enter
wait_for "   1│Albrecht │ 1. 6.97│ 8. 6.97│  0│  0│0│"
screen_row 0 | grep -qF "Die Übersicht für Appartement Nr. 2:" || fail "not the table of flat 2"
screen_row 4 | grep -qF "   1│Albrecht" || fail "the new stay is not the first of flat 2"
# The price in euros (the demo keeps euros): the cursor waits on the EU column.
keys Space
keys -l "50"
keys Enter
wait_for "   1│Albrecht │ 1. 6.97│ 8. 6.97│ 98│ 50│0│"
# Moved into flat 3.
keys U
wait_for "Neues Appartement (1 -> 4) ?"
screen | grep -qF "Umzug Kunde 1 (Albrecht):" || fail "move window"
keys 3
wait_for "Die Übersicht für Appartement Nr. 3:"
screen_row 4 | grep -qF "   1│Albrecht │ 1. 6.97│ 8. 6.97│ 98│ 50│" || fail "moved stay not selected in flat 3"
# The free dates from 1 June 1997 on in flat 3 alone.
keys F
wait_for "S U C H  M A S K E"
keys 1 2 4 Tab
keys -l " 1. 6.1997"
keys Enter
wait_for "Freie Termine"
screen_row 5 | grep -qF "│ 8. 6.97 - 20. 6.97 in Nr. 3  ( 12 Tage)│" || fail "free period after the new stay: $(screen_row 5)"
keys Escape
wait_gone "Freie Termine"
keys S
keys Escape
# The demo asks for letters when a changed row is left.
wait_for "Sollen für diesen Gast Reservierung o.ä. gedruckt werden (j/n) ?"
keys n
wait_for "V E R W A L T U N G"
keys 0
wait_for "Wollen Sie die Dobrana wirklich verlassen (j/n) ?"
keys j
[ "$(wait_exit)" = 0 ] || fail "exit code $(cat "$E2E_DIR/exit-code")"
terminal_restored

file="$data/LISTEN.DAT"
[ "$(stat -c %s "$file")" = $((6 * 78)) ] || fail "LISTEN.DAT holds $(stat -c %s "$file") bytes, not six records"
# The stay of 1997 comes first in the list: customer "1", surname, dates, P "0", flat "3", 50 EU.
[ "$(record "$file" 0 | sed -n '22,30p' | tr '\n' ' ')" = "8 65 108 98 114 101 99 104 116 " ] || fail "surname"
for check in "0 1" "1 49" "2 0" "42 1" "43 6" "45 205" "46 7" "47 8" "48 6" "52 48" "53 51" "54 50" "55 0" "73 78" \
  "74 0" "75 0" "76 0" "77 0"; do
  set -- $check
  [ "$(byte "$file" 0 "$1")" = "$2" ] || fail "byte $1 of the new record is $(byte "$file" 0 "$1"), not $2"
done
[ "$(marker)" = 0 ] || fail "the crash marker is set"

# --- A hang-up and a termination signal after an unsaved change: the change is in the file.
for signal in HUP:129:7 TERM:143:8; do
  digit=${signal##*:}
  signal=${signal%:*}
  run_to_menu ""
  keys 2
  wait_for "Die Übersicht für Appartement Nr. 1:"
  keys Tab Tab Tab "$digit"  # the P column (no DM column with euros); no demo stay has 7 or 8
  wait_for "│$digit│"
  pid=$(program_pid) || fail "no dobrana process"
  kill -"${signal%:*}" "$pid"
  [ "$(wait_exit)" = "${signal#*:}" ] || fail "SIG${signal%:*} ended with $(cat "$E2E_DIR/exit-code")"
  terminal_restored
  found=0
  for n in 0 1 2 3 4; do [ "$(byte "$data/LISTE.DAT" "$n" 52)" = $((48 + digit)) ] && found=1; done
  [ "$found" = 1 ] || fail "SIG${signal%:*}: the changed P is not in LISTE.DAT"
  [ "$(marker)" = 0 ] || fail "SIG${signal%:*}: the crash marker is set"
  # The next run starts without the warning of an interrupted save.
  run_to_menu ""
  keys 0 j
  [ "$(wait_exit)" = 0 ] || fail "restart after SIG${signal%:*}"
done
echo PASS
