#!/usr/bin/env bash
# DOBRANA where it cannot draw: no terminal type, one terminfo does not know, standard output in a
# file. Each time the toolkit's message and exit code 255, and one line on standard error that
# names the cause.
source "$(dirname "$0")/lib.sh"
message=$(printf '\nGrafik-Initialisierungs-Fehler !\nNicht unterstütztes Video-System vorgefunden !\n')

# no_terminal CAUSE ENV...: DOBRANA in the terminal with the environment changed by `env ENV...`.
no_terminal() {
  local cause=$1; shift
  next_session
  rm -f "$E2E_DIR/errors"
  start_program "$E2E_DIR" sh -c 'env "$@" 2>"$0"' "$E2E_DIR/errors" "$@" "$DOBRANA_BIN/dobrana"
  [ "$(wait_exit)" = 255 ] || fail "$cause: exit code $(cat "$E2E_DIR/exit-code"), expected 255"
  wait_for "Nicht unterstütztes Video-System vorgefunden !"
  screen | grep -qxF "Grafik-Initialisierungs-Fehler !" || fail "$cause: no video message"
  [ "$(cat "$E2E_DIR/errors")" = "No usable terminal: $cause" ] || fail "$cause: standard error: $(cat "$E2E_DIR/errors")"
}

no_terminal "TERM is not set" -u TERM
no_terminal "TERM=nonsense is a terminal type that terminfo does not know" TERM=nonsense

# Standard output in a file, standard input still the terminal.
next_session
start_program "$E2E_DIR" sh -c '"$0" >"$1" 2>"$2"' "$DOBRANA_BIN/dobrana" "$E2E_DIR/output" "$E2E_DIR/errors"
[ "$(wait_exit)" = 255 ] || fail "output in a file: exit code $(cat "$E2E_DIR/exit-code"), expected 255"
[ "$(cat "$E2E_DIR/output")" = "$message" ] || fail "output in a file: $(cat "$E2E_DIR/output")"
[ "$(cat "$E2E_DIR/errors")" = "No usable terminal: standard output is not a terminal" ] ||
  fail "output in a file: standard error: $(cat "$E2E_DIR/errors")"
echo PASS
