#!/usr/bin/env bash
# Two terminals on one house: while DOBRANA runs in the first, a DOBRANA started in the second and
# an INSTALL into the same directory are refused on the plain terminal, naming the first run, with
# exit code 75; once the first run has ended, or has been killed, the house can be opened again.
source "$(dirname "$0")/lib.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
home="$E2E_DIR/home"
data="$home/HAUS"
mkdir -p "$home"
"$AT_TIME" '1997-03-05 10:00:00' "$DOBRANA_BIN/dobrana-demo" "$data" >/dev/null || fail "dobrana-demo failed"
diskette="$DOBRANA_BIN/../dist"
[ -x "$diskette/INSTALL.EXE" ] || fail "no INSTALL.EXE in $diskette"

# The second terminal: a session "b" of the same server, its exit code in $E2E_DIR/b-code.
start_b() {
  tmux -L "$E2E_SOCKET" kill-session -t b 2>/dev/null || true
  rm -f "$E2E_DIR/b-code"
  tmux -L "$E2E_SOCKET" new-session -d -x 80 -y 25 -s b \
    "cd '$1' && $2; echo \$? > '$E2E_DIR/b-code'; sleep 600"
}
screen_b() { tmux -L "$E2E_SOCKET" capture-pane -p -J -t b; }  # -J: a long path wraps
wait_b_exit() {
  local i
  for ((i = 0; i < 600; i++)); do
    [ -s "$E2E_DIR/b-code" ] && { cat "$E2E_DIR/b-code"; return 0; }
    sleep 0.05
  done
  echo "--- b ---" >&2; screen_b >&2; fail "the second program did not end"
}
# expect_refused CODE: the second terminal shows the refusal naming run A, on the plain screen.
expect_refused() {
  local b
  [ "$1" = 75 ] || { screen_b >&2; fail "the second start ended with $1, expected 75"; }
  b=$(screen_b)
  grep -qF "Das Datenverzeichnis $data wird gerade von DOBRANA benutzt (Prozess $pid, seit " <<<"$b" ||
    { echo "$b" >&2; fail "the refusal does not name run A"; }
  grep -qF "Es darf immer nur ein Programm die Daten eines Hauses ändern." <<<"$b" || fail "the refusal is cut"
  grep -qF "Willkommen" <<<"$b" && fail "the refused start showed the welcome screen"
  [ "$(tmux -L "$E2E_SOCKET" display-message -p -t b '#{alternate_on}')" = 0 ] || fail "b: still on the alternate screen"
  return 0
}
# lock_holder: the process id the lock file names.
lock_holder() { cut -d' ' -f1 "$data/DOBRANA.LCK"; }

start_program "$data" "$AT_TIME" '1997-03-05 10:00:00' "$DOBRANA_BIN/dobrana"
wait_for "Willkommen in der"
pid=$(lock_holder)
[ "$(readlink "/proc/$pid/exe")" = "$(readlink -f "$DOBRANA_BIN/dobrana")" ] || fail "DOBRANA.LCK names $pid, no DOBRANA"
keys -l demo
keys Enter
wait_for "V E R W A L T U N G"
cp "$data/LISTEN.DAT" "$E2E_DIR/LISTEN.before"

start_b "$data" "$(printf '%q' "$DOBRANA_BIN/dobrana")"
expect_refused "$(wait_b_exit)"

# INSTALL into the directory in use: refused once the target is confirmed, nothing copied.
start_b "$diskette" "HOME=$(printf '%q' "$home") ./INSTALL.EXE"
for ((i = 0; i < 600; i++)); do screen_b | grep -qF "Auf welchen Laufwerk" && break; sleep 0.05; done
tmux -L "$E2E_SOCKET" send-keys -t b c
for ((i = 0; i < 600; i++)); do screen_b | grep -qF "(maximal 50 Zeichen)" && break; sleep 0.05; done
tmux -L "$E2E_SOCKET" send-keys -t b HAUS Enter
for ((i = 0; i < 600; i++)); do screen_b | grep -qF "Installation erfolgt nach:" && break; sleep 0.05; done
tmux -L "$E2E_SOCKET" send-keys -t b j
expect_refused "$(wait_b_exit)"
[ ! -e "$data/DOBRANA.EXE" ] && [ ! -e "$data/DOBRANA.ALT" ] || fail "INSTALL wrote into the house in use"
cmp -s "$E2E_DIR/LISTEN.before" "$data/LISTEN.DAT" || fail "LISTEN.DAT changed"

# The demo maker writes no house that is in use either.
code=0
"$DOBRANA_BIN/dobrana-demo" "$data" 2>"$E2E_DIR/demo-errors" >/dev/null || code=$?
[ "$code" = 75 ] || fail "dobrana-demo on the house in use ended with $code"
grep -qF "wird gerade von DOBRANA benutzt (Prozess $pid, seit " "$E2E_DIR/demo-errors" || fail "dobrana-demo: $(cat "$E2E_DIR/demo-errors")"

# Run A ends with 0 and j: the house is free, and the next run takes it.
keys 0
wait_for "Wollen Sie die Dobrana wirklich verlassen (j/n) ?"
keys j
[ "$(wait_exit)" = 0 ] || fail "run A ended with $(cat "$E2E_DIR/exit-code")"
[ ! -e "$data/DOBRANA.LCK" ] || fail "the lock file outlived run A"
start_b "$data" "$(printf '%q' "$DOBRANA_BIN/dobrana")"
for ((i = 0; i < 600; i++)); do screen_b | grep -qF "Willkommen in der" && break; sleep 0.05; done
screen_b | grep -qF "Willkommen in der" || { screen_b >&2; fail "after run A ended the house stayed locked"; }

# A run killed outright holds nothing any more either.
pid=$(lock_holder)
kill -KILL "$pid"
for ((i = 0; i < 200; i++)); do [ -s "$E2E_DIR/b-code" ] && break; sleep 0.05; done
[ "$(cat "$E2E_DIR/b-code")" = 137 ] || fail "the killed run ended with $(cat "$E2E_DIR/b-code")"
next_session
start_program "$data" "$AT_TIME" '1997-03-05 10:00:00' "$DOBRANA_BIN/dobrana"
wait_for "Willkommen in der"
[ "$(lock_holder)" != "$pid" ] || fail "the lock file still names the killed run"
echo PASS
