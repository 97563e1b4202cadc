#!/usr/bin/env bash
# DOBRANA from the start to the end on a demo data directory: the welcome screen, the codeword,
# the main menu, a notice, the exit question and the saved reservation list.
source "$(dirname "$0")/lib.sh"
data="$E2E_DIR/data"
"$DOBRANA_BIN/dobrana-demo" "$data" >/dev/null || fail "dobrana-demo failed"
[ "$(stat -c %s "$data/DOBRANA.KNF")" = 107 ] || fail "DOBRANA.KNF is not 107 bytes"

# expect_row ROW TEXT: the row reads TEXT, trailing blanks aside.
expect_row() {
  local got
  got=$(screen_row "$1" | sed 's/ *$//')
  [ "$got" = "$2" ] || fail "row $1: \"$got\", expected \"$2\""
}

# wait_row ROW TEXT: until the row reads TEXT.
wait_row() {
  local i
  for ((i = 0; i < 200; i++)); do
    [ "$(screen_row "$1" | sed 's/ *$//')" = "$2" ] && return 0
    sleep 0.05
  done
  expect_row "$1" "$2"
}

# wait_gone TEXT: until TEXT is no longer on the screen.
wait_gone() {
  local i
  for ((i = 0; i < 200; i++)); do
    screen | grep -qF -- "$1" || return 0
    sleep 0.05
  done
  fail "\"$1\" stayed on the screen"
}

# run_to_menu CODEWORD: starts DOBRANA on 5 March 1997 and types the codeword.
run_to_menu() {
  rm -f "$E2E_DIR/exit-code"
  tmux -L "$E2E_SOCKET" kill-session -t e2e 2>/dev/null || true
  start_program "$data" faketime '1997-03-05 10:00:00' "$DOBRANA_BIN/dobrana"
  wait_for "Willkommen in der"
  expect_row 1 " Willkommen in der"
  expect_row 5 "                                  D O B R A N A"
  expect_row 6 "                  $(printf '─%.0s' $(seq 45))"
  expect_row 8 "                               Ferienhaus Seeblick"
  expect_row 9 "                              $(printf '═%.0s' $(seq 21))"
  expect_row 13 "  Heute ist der  5. 3.1997 ."
  expect_row 24 "                                                  Weiter durch  << RETURN >>  !"
  if [ -n "$1" ]; then
    keys -l "$1"
    wait_row 24 "$(printf '*%.0s' $(seq ${#1}))$(printf ' %.0s' $(seq $((50 - ${#1}))))Weiter durch  << RETURN >>  !"
  fi
  keys Enter
  wait_for "V E R W A L T U N G"
}

# The protected set: the configured codeword.
run_to_menu demo
expect_row 1 "                                                   $(printf '▄%.0s' $(seq 13))"
expect_row 2 "                   Dobrana                        $(printf '▒%.0s' $(seq 13))█"
expect_row 4 "                                                  ▒▒ E N D E ▒▒█"
expect_row 5 "             Ferienhaus Seeblick                  ▒▒   (0)   ▒▒█"
expect_row 11 "   ▒▒      V E R W A L T U N G       ▒          W A R T U N G         ▒▒█"
expect_row 16 "       ▒▒  Kundenadressen (1)  ▒▒█        ▒▒   Konfiguration (4)  ▒▒█"
expect_row 18 "       ▒▒Reservierungsdaten (2)▒▒█        ▒▒ Sicherungskopien (5) ▒▒█"
expect_row 20 "       ▒▒      Briefe (3)      ▒▒█        ▒▒ WinWord / Editor (6) ▒▒█"

# Without addresses the reservations are closed: the notice, closed by a key.
keys 2
wait_for "Es sind keine Kunden-Adressen vorhanden,"
expect_row 13 "          ╚$(printf '═%.0s' $(seq 41))╝"
keys Space
wait_gone "Kunden-Adressen"
expect_row 5 "             Ferienhaus Seeblick                  ▒▒   (0)   ▒▒█"

# Esc asks, "n" stays, "0" asks again and "j" ends.
keys Escape
wait_for "Wollen Sie die Dobrana wirklich verlassen (j/n) ?"
expect_row 24 " Wollen Sie die Dobrana wirklich verlassen (j/n) ?"
keys n
wait_gone "Wollen Sie"
keys 0
wait_for "Wollen Sie die Dobrana wirklich verlassen (j/n) ?"
keys j
[ "$(wait_exit)" = 0 ] || fail "exit code $(cat "$E2E_DIR/exit-code"), expected 0"
[ -f "$data/LISTEN.DAT" ] || fail "LISTEN.DAT was not written"
[ ! -e "$data/LISTE.DAT" ] || fail "LISTE.DAT belongs to the other set"
[ "$(od -An -tu1 -j66 -N1 "$data/DOBRANA.KNF" | tr -d ' ')" = 0 ] || fail "the crash marker is set"

# The public set: an empty codeword.
run_to_menu ""
keys 0
wait_for "Wollen Sie die Dobrana wirklich verlassen (j/n) ?"
keys J
[ "$(wait_exit)" = 0 ] || fail "exit code $(cat "$E2E_DIR/exit-code"), expected 0"
[ -f "$data/LISTE.DAT" ] || fail "LISTE.DAT was not written"
echo PASS
