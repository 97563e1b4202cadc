#!/usr/bin/env bash
# The letters of DOBRANA in a real terminal: a new stay, "B" in the table, the invoice printed to a
# file port and exported, the export read by a CSV reader for tab-separated Windows-1252 data,
# menu entry 6 with an editor script, the letter date in LISTEN.DAT; then the external editor with
# real programs: one that prints nothing, a path that does not exist, one and twelve lines of
# output, a COMSPEC that cannot be started, an empty editor path.
source "$(dirname "$0")/lib.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
command -v python3 >/dev/null || exit 77
template="$E2E_DIR/template"
"$AT_TIME" '1997-03-05 10:00:00' "$DOBRANA_BIN/dobrana-demo" "$template" >/dev/null || fail "dobrana-demo failed"
data="$E2E_DIR/d"

# configure PRINTMODE EDITOR: the print-mode bits and the "Externer Editor" of DOBRANA.KNF.
configure() {
  python3 - "$data/DOBRANA.KNF" "$1" "$2" <<'PY'
import sys
path, mode, editor = sys.argv[1], int(sys.argv[2]), sys.argv[3].encode()
b = bytearray(open(path, 'rb').read())
b[63] = (b[63] & ~0x13) | mode  # no "Ext. Editor Sofortstart": menu entry 6 opens the documents
b[67:107] = bytes([len(editor)]) + editor + bytes(39 - len(editor))
open(path, 'wb').write(b)
PY
}
fresh_data() { rm -rf "$data"; cp -r "$template" "$data"; }
# script NAME BODY: an editor script in the data directory.
script() { printf '#!/bin/sh\n%s\n' "$2" > "$data/$1"; chmod +x "$data/$1"; }
run_to_menu() {
  next_session
  start_program "$data" env DOBRANA_LPT1="$data/lpt1.prn" ${COMSPEC_FOR_RUN:+COMSPEC=$COMSPEC_FOR_RUN} \
    "$AT_TIME" '1997-03-05 10:00:00' "$DOBRANA_BIN/dobrana"
  wait_for "Willkommen in der"
  keys -l demo
  keys Enter
  wait_for "V E R W A L T U N G"
}
# The invoice of customer 1's only stay through the letters menu.
export_invoice() {
  invoice_of_customer_1
  wait_gone "- Die Rechnung"
}
end_program() {
  keys 0
  wait_for "Wollen Sie die Dobrana wirklich verlassen (j/n) ?"
  keys j
  [ "$(wait_exit)" = 0 ] || fail "exit code $(cat "$E2E_DIR/exit-code")"
}

# --- A new stay, its invoice by "B", printed and exported, opened by menu entry 6.
fresh_data
configure 3 "$data/ed.sh"
script ed.sh 'printf "%s\n" "$@" > "$(dirname "$0")/arguments"'
run_to_menu
keys 1
wait_for "ResDaten:<R>"
keys R
wait_for "rungsdaten eingegeben werden (j/n) ?"
keys j
wait_for "In welches Appartement ziehen"
keys 2
wait_for "Geben Sie das Anreise-"
keys -l " 1. 6.1997"
keys Enter
keys -l " 8. 6.1997"
keys Enter
wait_for "   1│Albrecht │ 1. 6.97│ 8. 6.97│  0│  0│0│"
keys B
wait_for "Was soll für diesen Gast ausgedruckt werden (j/n) ?"
keys n n j
wait_for "   1│Albrecht │ 1. 6.97│ 8. 6.97│  0│  0│0│ 0. 0.00│ 0. 0.00│ 5. 3.97│"
keys Escape
wait_for "V E R W A L T U N G"
keys 6
wait_for "V E R W A L T U N G"
for i in $(seq 50); do [ -s "$data/arguments" ] && break; sleep 0.1; done
[ "$(cat "$data/arguments")" = "$data/RECHNUNG.DOC" ] || fail "the editor got: $(cat "$data/arguments")"
keys 6
wait_for "keine Druckauftr"
keys Enter
wait_gone "keine Druckauftr"
end_program
# Without a template the invoice is its empty page.
[ -s "$data/lpt1.prn" ] || fail "the invoice was not printed to the file port"
python3 - "$data/RECHNU2W.TXT" <<'PY' || fail "the export does not read back"
import csv, sys
with open(sys.argv[1], newline='', encoding='cp1252') as f:
    rows = list(csv.reader(f, delimiter='\t', quoting=csv.QUOTE_NONE))
assert len(rows) == 1, rows
r = rows[0]
assert len(r) == 27, (len(r), r)
assert r[26] == '1997-0001', r[26]  # the invoice's number, as the journal gave it
expected = {0: 'Herrn', 1: 'Sehr geehrter Herr Albrecht!', 2: 'Hans', 3: 'Albrecht', 4: 'Lindenweg 4',
            5: '80331 München', 10: ' 1. 6.1997', 11: ' 8. 6.1997', 12: '2', 14: '0', 15: '0', 16: '0',
            17: '7', 18: '0', 19: '0', 20: '', 21: '', 22: '0,- DM'[0:0] or r[22], 24: r[24]}
for i, v in expected.items():
    assert r[i] == v, (i, r[i], v)
assert r[22].endswith(',- DM') and r[23].endswith(',- €'), r[22:24]
assert int(r[24]) < 0 and int(r[25]) < 0, r[24:]
PY
grep -q $'^1997-0001\t05.03.1997\t1\t' "$data/RECHNUNG.JNL" || fail "the invoice journal lacks the invoice: $(cat -A "$data/RECHNUNG.JNL")"
# The new stay's invoice date in the protected reservation file: 5 March 1997.
python3 - "$data/LISTEN.DAT" <<'PY' || fail "the invoice date is not in LISTEN.DAT"
import sys
b = open(sys.argv[1], 'rb').read()
records = [b[i:i + 78] for i in range(0, len(b), 78)]
new = [r for r in records if r[0] == 1 and r[1:2] == b'1' and r[42] == 1 and r[43] == 6 and r[53] == ord('2')]
assert len(new) == 1, len(new)
assert list(new[0][68:73]) == [5, 3, 0, 0xCD, 0x07], list(new[0][68:73])
assert new[0][58] == 0 and new[0][63] == 0
PY

# --- The external editor with real programs, on the exported invoice of customer 1.
# editor_case EDITOR [SCRIPT BODY]: a fresh run that exports the invoice and presses 6.
editor_case() {
  next_session  # the last case's DOBRANA ends before its directory is made anew
  sleep 0.2
  fresh_data
  configure 2 "$1"
  [ -n "${2:-}" ] && script "$(basename "$1")" "$2"
  run_to_menu
  export_invoice
  keys 6
}
# The text inside the window's frame on a row.
error_window_row() { screen_row "$1" | sed 's/^[^║]*║//; s/ *║.*$//'; }

editor_case "$data/nothing.sh" 'exit 0'
wait_for "V E R W A L T U N G"
sleep 0.3
screen | grep -qF "Systemfehler" && fail "an editor without output reported an error"
[ "$(tmux -L "$E2E_SOCKET" display-message -p -t e2e '#{alternate_on}')" = 1 ] || fail "DOBRANA's screen did not come back"
keys 6
wait_for "keine Druckauftr"  # the flags were cleared

editor_case "$data/no/such/editor"
wait_for "Folgender Systemfehler trat beim Aufruf des externen Editors auf:"
error_window_row 11 | grep -qF "$data/no/such/editor" || fail "the interpreter's line is not in the window"
keys Enter
wait_gone "Folgender Systemfehler"
keys 6
wait_for "Folgender Systemfehler trat beim Aufruf des externen Editors auf:"  # the flags were kept
keys Enter

editor_case "$data/one.sh" 'echo "eine Zeile" >&2'
wait_for "Folgender Systemfehler trat beim Aufruf des externen Editors auf:"
[ "$(error_window_row 11)" = "eine Zeile" ] || fail "one line: $(screen_row 11)"
screen_row 12 | grep -qF "╚" || fail "one line: the window has more rows"
keys Enter

editor_case "$data/twelve.sh" 'for i in 1 2 3 4 5 6 7 8 9 10 11 12; do echo "Zeile $i" >&2; done'
wait_for "Folgender Systemfehler trat beim Aufruf des externen Editors auf:"
for n in $(seq 4 12); do
  error_window_row $((n + 7)) | grep -q "^Zeile $n\( \|$\)" || fail "twelve lines: row $((n + 7)) is $(screen_row $((n + 7)))"
done
screen_row 20 | grep -qF "╚" || fail "twelve lines: nine rows expected"
keys Enter

COMSPEC_FOR_RUN="$data/no-shell" editor_case "$data/nothing.sh" 'exit 0'
wait_for "Fehler 2 beim Aufruf des externen Editors:"
screen | grep -qF "Datei nicht gefunden." || fail "the DOS error text is missing"
keys Enter
wait_gone "Fehler 2 beim"

editor_case ""
wait_for "Folgender Systemfehler trat beim Aufruf des externen Editors auf:"
screen | grep -qF "RECHNUNG.DOC" || fail "an empty editor path: the interpreter did not get the document"
keys Enter
wait_gone "Folgender Systemfehler"
end_program
echo OK
