#!/usr/bin/env bash
# DOBRANA from the start to the end on a demo data directory: the welcome screen, the codeword,
# the main menu, a notice, the exit question and the saved reservation list.
source "$(dirname "$0")/lib.sh"
# libfaketime comes in through LD_PRELOAD, ahead of a sanitizer build's runtime.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
data="$E2E_DIR/data"
"$DOBRANA_BIN/dobrana-demo" "$data" >/dev/null || fail "dobrana-demo failed"
[ "$(stat -c %s "$data/DOBRANA.KNF")" = 107 ] || fail "DOBRANA.KNF is not 107 bytes"

# run_to_menu CODEWORD: starts DOBRANA on 5 March 1997 and types the codeword.
run_to_menu() {
  next_session
  start_program "$data" "$AT_TIME" '1997-03-05 10:00:00' "$DOBRANA_BIN/dobrana"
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

# inode FILE: a saved list is a new file put in the old one's place.
inode() { stat -c %i "$1"; }
cp "$data/LISTEN.DAT" "$E2E_DIR/LISTEN.before"
cp "$data/LISTE.DAT" "$E2E_DIR/LISTE.before"
protected_inode=$(inode "$data/LISTEN.DAT")
public_inode=$(inode "$data/LISTE.DAT")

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

# Nothing exported for the word processor yet: the notice, closed by a key.
keys 6
wait_for "Bitte wählen Sie zuerst das Menü"  # row 12 carries the mouse cursor
expect_row 13 "           ║Bitte wählen Sie zuerst das Menü \"Briefe\".║"
expect_row 14 "        ▄▄▄╚$(printf '═%.0s' $(seq 42))╝$(printf '▄%.0s' $(seq 14))"
keys Space
wait_gone "Bitte wählen Sie"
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
[ "$(inode "$data/LISTEN.DAT")" != "$protected_inode" ] || fail "LISTEN.DAT was not written"
cmp -s "$data/LISTEN.DAT" "$E2E_DIR/LISTEN.before" || fail "LISTEN.DAT changed its stays"
[ "$(inode "$data/LISTE.DAT")" = "$public_inode" ] || fail "LISTE.DAT belongs to the other set"
[ "$(od -An -tu1 -j66 -N1 "$data/DOBRANA.KNF" | tr -d ' ')" = 0 ] || fail "the crash marker is set"

# The public set: an empty codeword.
run_to_menu ""
keys 0
wait_for "Wollen Sie die Dobrana wirklich verlassen (j/n) ?"
keys J
[ "$(wait_exit)" = 0 ] || fail "exit code $(cat "$E2E_DIR/exit-code"), expected 0"
[ "$(inode "$data/LISTE.DAT")" != "$public_inode" ] || fail "LISTE.DAT was not written"
cmp -s "$data/LISTE.DAT" "$E2E_DIR/LISTE.before" || fail "LISTE.DAT changed its stays"
echo PASS
