#!/usr/bin/env bash
# The address screen in a real terminal: two customers with umlauts into an empty file, the
# customer search with Ctrl+A from the main menu and with F1, a new surname, a deleted customer,
# the address list printed to a file.
source "$(dirname "$0")/lib.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
data="$E2E_DIR/data"
"$DOBRANA_BIN/dobrana-demo" "$data" >/dev/null || fail "dobrana-demo failed"
rm -f "$data/ADRESSEN.DAT" "$data/LISTEN.DAT"
printed="$E2E_DIR/printer.out"

start_program "$data" env DOBRANA_LPT1="$printed" "$AT_TIME" '1997-03-05 10:00:00' "$DOBRANA_BIN/dobrana"
wait_for "Willkommen in der"
keys -l demo
keys Enter
wait_for "V E R W A L T U N G"

# The empty file asks for the first customer; "j" opens the dialog at once.
keys 1
wait_for "Die Adressen-Datei ist leer !"
expect_row 3 "Wollen Sie die Daten des ersten Kunden eingeben (j/n) ?"
keys j
wait_for "Bitte geben Sie die Kundendaten ein:"
keys -l "Jürgen"
keys Enter
keys -l "Müller"
keys Enter
keys 1
wait_row 0 "  1 Müller           ▲ Anrede:   (1) Herrn                       Kunde Nr. 1"
expect_row 1 "                     ► Vorname:      Jürgen"
expect_row 2 "                     ► Nachname:     Müller"
expect_row 24 "                     ▼"

# The second one: up to field 1, Ins.
keys Up Up Up
wait_row 24 "                     ▼ Neu:<Einfg>   Löschen:<Entf>   ResDaten:<R>  Drucken:<D>"
keys IC
wait_for "Bitte geben Sie die Kundendaten ein:"
keys -l "Björn"
keys Enter
keys -l "Öztürk"
keys Enter
keys 4
wait_row 0 "  2 Öztürk           ▲ Anrede:   (4) Familie                     Kunde Nr. 2"
keys Escape
wait_for "V E R W A L T U N G"

# Ctrl+A in the main menu: the search, the match, Esc.
keys C-a
wait_for "werden sollen, ein:"
keys -l "Mü"
keys Enter
wait_for "1. Fund:"
expect_row 15 "      │  1. Fund: Jürgen Müller                       Kundennummer:1 │"
keys Escape
wait_gone "1. Fund:"

# F1 on the address screen finds Öztürk; Enter asks about reservation data, "n".
keys 1
wait_row 0 "  1 Müller           ▲ Anrede:   (1) Herrn                       Kunde Nr. 1"
keys F1
wait_for "Suche (nach Nachname):"
keys -l "Ö"
wait_row 0 "  2 Öztürk           ▲ Anrede:   (4) Familie                     Kunde Nr. 2"
keys Enter
wait_for "rungsdaten eingegeben werden (j/n) ?"
keys n
wait_gone "rungsdaten"

# A new surname: fields 2 and 3 by Enter, the letters typed over the old ones.
keys Enter Enter
keys -l "Özdemir"
keys Enter
# The search left Öztürk on the top row.
wait_row 2 "                     ◄ Nachname:     Özdemir"
expect_row 0 "  2 Özdemir          ▲ Anrede:   (4) Familie                     Kunde Nr. 2"

# Müller deleted: field 1 again (with the form focused), the list focused, up to him (the list
# scrolls), Del, "j".
keys Tab Up Up Up Tab Up
wait_row 0 "  1 Müller           ▲ Anrede:   (1) Herrn                       Kunde Nr. 1"
expect_row 1 "  2 Özdemir          ◄ Vorname:      Jürgen"
keys DC
wait_for "Lösche Kunde 1: Müller"  # the mouse cursor rests on the row below
keys j
wait_row 0 "  2 Özdemir          ▲ Anrede:   (4) Familie                     Kunde Nr. 2"
expect_row 1 "                     ◄ Vorname:      Björn"

# The address list to the printer file.
keys d
wait_for "Sollen die Adressen wirklich ausgedruckt werden (j/n) ?"
keys j
wait_gone "ausgedruckt"
keys Escape
wait_for "V E R W A L T U N G"
keys 0
wait_for "Wollen Sie die Dobrana wirklich verlassen (j/n) ?"
keys j
[ "$(wait_exit)" = 0 ] || fail "exit code $(cat "$E2E_DIR/exit-code"), expected 0"

# The address file holds Özdemir alone, in code page 437 after its two indexes.
entries=$(tail -c +$((550 + 6 * 2 + 1)) "$data/ADRESSEN.DAT" | od -An -c | tr -s ' \n' ' ')
expected=$(printf '\x99zdemir, Bj\x94rn, , , , , , , , , , 4, 2\r\n' | od -An -c | tr -s ' \n' ' ')
[ "$entries" = "$expected" ] || fail "address file entries: $entries, expected $expected"
cmp -s "$printed" <(printf '      \x99zdemir, Bj\x94rn (2)\r\n         ;   \r\n\r\n') ||
  fail "printed: $(od -c "$printed")"
[ "$(od -An -tu1 -j66 -N1 "$data/DOBRANA.KNF" | tr -d ' ')" = 0 ] || fail "the crash marker is set"
echo PASS
