# Shared helpers for the end-to-end tests: one private tmux server per test, 80 x 25.
set -euo pipefail
: "${DOBRANA_BIN:?set by ctest}"
E2E_SOCKET="dobrana-e2e-$$-$RANDOM"
E2E_DIR=$(mktemp -d)
AT_TIME="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/at-time"
# A program the closed sessions hang up saves its data before it ends: the directory goes once it has.
e2e_cleanup() {
  local i
  tmux -L "$E2E_SOCKET" kill-server 2>/dev/null || true
  for ((i = 0; i < 100; i++)); do
    rm -rf "$E2E_DIR" 2>/dev/null && return 0
    sleep 0.05
  done
  rm -rf "$E2E_DIR"
}
trap e2e_cleanup EXIT

fail() { echo "FAIL: $*" >&2; echo "--- screen ---" >&2; screen >&2 || true; exit 1; }

# start_program DIR COMMAND... : runs COMMAND in DIR in a fresh 80 x 25 session; the exit code
# lands in $E2E_DIR/exit-code when the program ends.
start_program() {
  local dir=$1; shift
  tmux -L "$E2E_SOCKET" -f /dev/null new-session -d -x 80 -y 25 -s e2e \
    "cd '$dir' && $(printf '%q ' "$@"); echo \$? > '$E2E_DIR/exit-code'; sleep 600"
  tmux -L "$E2E_SOCKET" set-option -g status off >/dev/null
}

# next_session: ends the running program's session, so the next start_program begins afresh.
# A program the closed session hangs up still saves its data: its processes are waited for, so the
# next start does not find the house in use.
next_session() {
  local leader programs i p alive
  leader=$(tmux -L "$E2E_SOCKET" display-message -p -t e2e '#{pane_pid}' 2>/dev/null || true)
  programs=$([ -n "$leader" ] && pgrep -s "$leader" || true)
  tmux -L "$E2E_SOCKET" kill-session -t e2e 2>/dev/null || true
  for ((i = 0; i < 200; i++)); do
    alive=0
    for p in $programs; do kill -0 "$p" 2>/dev/null && alive=1; done
    [ "$alive" = 0 ] && break
    sleep 0.05
  done
  rm -f "$E2E_DIR/exit-code"
}

keys() { tmux -L "$E2E_SOCKET" send-keys -t e2e "$@"; }
screen() { tmux -L "$E2E_SOCKET" capture-pane -p -t e2e; }
screen_row() { screen | sed -n "$(($1 + 1))p"; }

# wait_for TEXT [SECONDS]: until TEXT is on the screen (30 s unless said: a loaded machine is slow).
wait_for() {
  local text=$1 limit=${2:-30} i
  for ((i = 0; i < limit * 20; i++)); do
    screen | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  fail "\"$text\" did not appear"
}

# expect_row ROW TEXT: the row reads TEXT, trailing blanks aside.
expect_row() {
  local got
  got=$(screen_row "$1" | sed 's/ *$//')
  [ "$got" = "$2" ] || fail "row $1: \"$got\", expected \"$2\""
}

# wait_row ROW TEXT: until the row reads TEXT (10 s).
wait_row() {
  local i
  for ((i = 0; i < 200; i++)); do
    [ "$(screen_row "$1" | sed 's/ *$//')" = "$2" ] && return 0
    sleep 0.05
  done
  expect_row "$1" "$2"
}

# wait_gone TEXT: until TEXT is no longer on the screen (10 s).
wait_gone() {
  local i
  for ((i = 0; i < 200; i++)); do
    screen | grep -qF -- "$1" || return 0
    sleep 0.05
  done
  fail "\"$1\" stayed on the screen"
}

# pane FORMAT-VARIABLE: a tmux variable of the test's pane (pane_pid, pane_tty, alternate_on ...).
pane() { tmux -L "$E2E_SOCKET" display-message -p -t e2e "#{$1}"; }

# terminal_restored: the program left the pane's terminal as it found it.
terminal_restored() {
  [ "$(pane alternate_on)" = 0 ] || fail "still on the alternate screen"
  [ "$(pane mouse_any_flag)" = 0 ] && [ "$(pane mouse_standard_flag)" = 0 ] || fail "mouse reporting left on"
  stty -F "$(pane pane_tty)" -a | grep -qw -- -icanon && fail "terminal left in raw mode"
  return 0
}

# wait_exit [SECONDS]: prints the program's exit code once it has ended.
wait_exit() {
  local limit=${1:-30} i
  for ((i = 0; i < limit * 20; i++)); do
    [ -s "$E2E_DIR/exit-code" ] && { cat "$E2E_DIR/exit-code"; return 0; }
    sleep 0.05
  done
  fail "the program did not end"
}

# invoice_of_customer_1: from the main menu, the invoice of customer 1's only stay through the
# letters menu (no reservation letter, no confirmation).
invoice_of_customer_1() {
  keys 3
  wait_for "Bitte geben Sie die Kundennummer ein (B für Serienbrief):"
  keys 1 Enter
  wait_for "Sie haben Nummer 1 gew"
  keys j
  wait_for "- Die Reservierung"
  keys n
  wait_for "- Die Reservierungs-Bestä"
  keys n
  wait_for "- Die Rechnung"
  keys j
}
