#!/usr/bin/env bash
# DOBRANA ended by a signal while the external editor runs and the main menu waits in a screen
# copy: a termination signal or a hang-up ends it in order (the terminal as before, the copy and
# the run's directory gone, the exit status of that signal); a kill leaves the run's directory,
# and the next start removes it.
source "$(dirname "$0")/lib.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
command -v python3 >/dev/null || exit 77
template="$E2E_DIR/template"
"$AT_TIME" '1997-03-05 10:00:00' "$DOBRANA_BIN/dobrana-demo" "$template" >/dev/null || fail "dobrana-demo failed"
data="$E2E_DIR/d"
runtime="$E2E_DIR/runtime" && mkdir -m 700 "$runtime"
# A temporary directory where somebody has taken the user's usual name (open to all: not private).
temporary="$E2E_DIR/tmp" && mkdir -p "$temporary/dobrana-$(id -u)" && chmod 755 "$temporary/dobrana-$(id -u)"

# The editor waits until the test lets it end.
cat > "$E2E_DIR/editor.sh" <<SH
#!/bin/sh
while [ ! -e "$E2E_DIR/go" ]; do sleep 0.05; done
SH
chmod +x "$E2E_DIR/editor.sh"
# The program under a shell that notes the terminal's settings before and after it; its process id
# in $E2E_DIR/pid.
cat > "$E2E_DIR/run.sh" <<SH
#!/bin/sh
stty -g > "$E2E_DIR/stty-before"
sh -c 'echo \$\$ > "\$0"; exec "\$@"' "$E2E_DIR/pid" env "\$@" "$AT_TIME" '1997-03-05 10:00:00' "$DOBRANA_BIN/dobrana"
code=\$?
stty -g > "$E2E_DIR/stty-after"
exit \$code
SH

# wait_copy DIRECTORY: until a screen copy is somewhere below DIRECTORY; prints its path.
wait_copy() {
  local i f
  for ((i = 0; i < 200; i++)); do
    f=$(find "$1" -name '#SCRBUF#.0' | head -n 1)
    [ -n "$f" ] && { echo "$f"; return 0; }
    sleep 0.05
  done
  fail "no screen copy below $1"
}

# editor_running ENV...: a fresh run with the environment changed by `env ENV...`, the invoice of
# customer 1 exported and menu entry 6 pressed: the editor has the terminal.
editor_running() {
  next_session
  rm -rf "$data" "$E2E_DIR/go" "$E2E_DIR/pid" "$E2E_DIR"/stty-*
  cp -r "$template" "$data"
  python3 - "$data/DOBRANA.KNF" "$E2E_DIR/editor.sh" <<'PY'
import sys
path, editor = sys.argv[1], sys.argv[2].encode()
b = bytearray(open(path, 'rb').read())
b[63] = (b[63] & ~0x13) | 2  # no "Ext. Editor Sofortstart": menu entry 6 opens the documents
b[67:107] = bytes([len(editor)]) + editor + bytes(39 - len(editor))
open(path, 'wb').write(b)
PY
  start_program "$data" sh "$E2E_DIR/run.sh" "$@"
  wait_for "Willkommen in der"
  keys -l demo
  keys Enter
  wait_for "V E R W A L T U N G"
  invoice_of_customer_1
  wait_gone "- Die Rechnung"
  keys 6
}

# ended_in_order CODE: the program ended with CODE once the editor was let go, on the terminal as
# it found it.
ended_in_order() {
  touch "$E2E_DIR/go"
  [ "$(wait_exit)" = "$1" ] || fail "exit code $(cat "$E2E_DIR/exit-code"), expected $1"
  cmp -s "$E2E_DIR/stty-before" "$E2E_DIR/stty-after" || fail "the terminal settings were not put back"
  [ "$(tmux -L "$E2E_SOCKET" display-message -p -t e2e '#{alternate_on}#{mouse_any_flag}')" = 00 ] ||
    fail "the alternate screen or the mouse reports are still on"
}

# A kill: the run's directory with the copy stays behind.
editor_running XDG_RUNTIME_DIR="$runtime"
killed=$(wait_copy "$runtime")
kill -KILL "$(cat "$E2E_DIR/pid")"
touch "$E2E_DIR/go"
[ "$(wait_exit)" = 137 ] || fail "the kill: exit code $(cat "$E2E_DIR/exit-code")"
[ -e "$killed" ] || fail "the killed run's copy is gone already"

# The next start removes it; a termination signal ends the run in order.
editor_running XDG_RUNTIME_DIR="$runtime"
wait_copy "$runtime" >/dev/null
[ ! -e "$(dirname "$killed")" ] || fail "the killed run's directory is still there"
kill -TERM "$(cat "$E2E_DIR/pid")"
ended_in_order 143
[ -z "$(ls -A "$runtime/dobrana")" ] || fail "left after SIGTERM: $(ls -A "$runtime/dobrana")"

# A hang-up, where the user's usual directory is taken: nothing of the run is left either.
editor_running -u XDG_RUNTIME_DIR TMPDIR="$temporary"
wait_copy "$temporary" >/dev/null
kill -HUP "$(cat "$E2E_DIR/pid")"
ended_in_order 129
[ "$(ls -A "$temporary")" = "dobrana-$(id -u)" ] || fail "left after SIGHUP: $(ls -A "$temporary")"
echo PASS
