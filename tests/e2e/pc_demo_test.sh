#!/usr/bin/env bash
# The demonstration program on the PC in a real terminal: glyphs, colours, keys, bad input, a
# resize below 80 x 25, the end by Esc and by a signal, and standard output that is no terminal.
source "$(dirname "$0")/lib.sh"
DEMO="$DOBRANA_BIN/pc-demo"

tmux_() { tmux -L "$E2E_SOCKET" "$@"; }
restart() {
  next_session
  start_program "$@"
}
key_shows() {  # key... then the text it must show on the key line
  local text=${*: -1}
  keys "${@:1:$#-1}"
  wait_for "$text" 5
}
start_program "$E2E_DIR" "$DEMO"
wait_for "╔════════"
screen | grep -qF "║  Dobrana PC ♦ Grüße: äöüß ÄÖÜ é" || fail "umlauts and ♦ missing"
screen | grep -qF "╚════════" || fail "lower frame missing"
screen | grep -qF "███ ███ ███" || fail "colour blocks missing"
[ "$(pane alternate_on)" = 1 ] || fail "not on the alternate screen"

key_shows 'ä' "Zeichen 0x84  Scan 0x00"
key_shows Up "Zeichen 0x00  Scan 0x48"
key_shows F1 "Zeichen 0x00  Scan 0x3B"
key_shows BTab "Zeichen 0x00  Scan 0x0F"
key_shows C-a "Zeichen 0x01"
key_shows 'Ü' "Zeichen 0x9A"

# Bad input: invalid UTF-8 and characters outside the code page are ignored.
keys -H ff fe 80
keys -l '€日'
key_shows 'x' "Zeichen 0x78"

# Smaller than 80 x 25: the notice; back to size: the screen again, unchanged.
tmux_ resize-window -t e2e -x 60 -y 20
wait_for "Terminal zu klein"
tmux_ resize-window -t e2e -x 80 -y 25
wait_for "╔════════"
screen | grep -qF "Zeichen 0x78" || fail "screen not redrawn after the resize"

keys Escape
[ "$(wait_exit)" = 0 ] || fail "Esc did not end with 0"
terminal_restored

# A signal ends it with the terminal restored.
for signal in TERM:143 HUP:129 INT:130; do
  restart "$E2E_DIR" "$DEMO"
  wait_for "╔════════"
  demo_pid=$(pgrep -P "$(pane pane_pid)" -x pc-demo)
  kill -"${signal%:*}" "$demo_pid"
  [ "$(wait_exit)" = "${signal#*:}" ] || fail "SIG${signal%:*} did not end it"
  terminal_restored
done

# Standard output not a terminal: no usable video system, exit code 255, the terminal untouched.
restart "$E2E_DIR" bash -c "'$DEMO' > '$E2E_DIR/out.txt'"
[ "$(wait_exit)" = 255 ] || fail "no 255 without a terminal"
grep -qF "Nicht unterstütztes Video-System vorgefunden !" "$E2E_DIR/out.txt" || fail "message missing: $(cat "$E2E_DIR/out.txt")"
terminal_restored
echo "pc demo: ok"
