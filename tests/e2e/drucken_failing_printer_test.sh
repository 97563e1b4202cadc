#!/usr/bin/env bash
# DRUCKEN with print commands that fail or stop reading: a printout that did not reach the printer
# ends with error 8; a command that takes nothing is not ready, Esc ends the print with exit code
# 0, and the command is stopped.
source "$(dirname "$0")/lib.sh"
work="$E2E_DIR/work"
mkdir -p "$work"
cd "$work"
printf 'eins\r\nzwei\r\n' >text.txt

# The command takes every byte and fails only then.
start_program "$work" env DOBRANA_LPT1='|cat >/dev/null; exit 3' "$DOBRANA_BIN/drucken" text.txt 60 0
wait_for "Fehler 8:  Drucker nicht bereit, der Ausdruck ist unvollständig !"
rc=$(wait_exit)
[ "$rc" = 8 ] || fail "failing command: exit code $rc"
next_session

# A page of empty lines after every line: far more than a pipe holds. The command never reads.
{
  printf 'x\r\n'
  for ((i = 0; i < 2000; i++)); do printf '\016x\r\n'; done
} >pages.txt
start_program "$work" env DOBRANA_LPT1="|echo \$\$ > '$work/pid'; exec sleep 100" "$DOBRANA_BIN/drucken" pages.txt 72 0
wait_for "Drucker nicht bereit !  <Esc> = Abbruch, jede andere Taste = neuer Versuch"
keys Escape
rc=$(wait_exit)
[ "$rc" = 0 ] || fail "Esc at the not-ready question: exit code $rc"
pid=$(cat "$work/pid")
! kill -0 "$pid" 2>/dev/null || fail "the print command $pid still runs"
echo "PASS"
