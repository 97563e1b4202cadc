#!/usr/bin/env bash
# The toolkit on the terminal: a window with a double frame and two line editors, typed into
# with the cursor keys, Ins and Del; Enter keeps the edit, Esc puts the text back.
source "$(dirname "$0")/lib.sh"

start_program "$E2E_DIR" "$DOBRANA_BIN/toolkit-demo"
wait_for "Zeileneditor"
top=$(screen_row 4)
bottom=$(screen_row 11)
[ "${top:10:4}" = "╔═══" ] && [ "${top:69:1}" = "╗" ] || fail "no double frame at the top: $top"
[ "${bottom:10:1}" = "╚" ] && [ "${bottom:66:4}" = "═══╝" ] || fail "no double frame at the bottom: $bottom"
screen_row 7 | grep -qF "║ Name:   Dobrana" || fail "the first field does not show its text"

# "Dobrana", End, " Haus", Home, Right, Ins, "X" (over the gap), Right, Right, Del (the r) → "DXobana Haus"
keys End
keys " Haus"
keys Home Right IC X Right Right DC
wait_for "DXobana Haus"
keys Enter
screen_row 9 | grep -qF "Ort:    Seeblick" || fail "the second field does not show its text"
# Typed over, then Esc: the text is as it was.
keys Left xyz
wait_for "xyzblick"
keys Escape
wait_for "Ort  = ["
screen_row 14 | grep -qF "Name = [DXobana Haus] Taste 13" || fail "first result: $(screen_row 14)"
screen_row 15 | grep -qF "Ort  = [Seeblick] Taste 27" || fail "second result: $(screen_row 15)"
keys Enter
rc=$(wait_exit)
[ "$rc" = 0 ] || fail "exit code $rc"

# Without a terminal there is no usable display: the toolkit's message and exit code 255.
rc=0
"$DOBRANA_BIN/toolkit-demo" >"$E2E_DIR/no-terminal.txt" 2>/dev/null </dev/null || rc=$?
[ "$rc" = 255 ] || fail "without a terminal: exit code $rc"
expected=$(printf '\nGrafik-Initialisierungs-Fehler !\nNicht unterstütztes Video-System vorgefunden !\n')
[ "$(cat "$E2E_DIR/no-terminal.txt")" = "$expected" ] || fail "without a terminal: $(cat "$E2E_DIR/no-terminal.txt")"
