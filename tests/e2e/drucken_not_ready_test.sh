#!/usr/bin/env bash
# DRUCKEN with a printer destination that cannot be written: the printer-not-ready question, Esc
# ends the print with exit code 0, another key tries again.
source "$(dirname "$0")/lib.sh"
work="$E2E_DIR/work"
mkdir -p "$work"
cd "$work"
printf 'eins\r\nzwei\r\n' >text.txt
lpt="$work/spool/lpt1.out"  # the folder does not exist yet: the printer is not ready

start_program "$work" env DOBRANA_LPT1="$lpt" "$DOBRANA_BIN/drucken" text.txt 60 0
wait_for "Drucker nicht bereit !"
keys Escape
rc=$(wait_exit)
[ "$rc" = 0 ] || fail "Esc at the not-ready question: exit code $rc"
[ ! -e "$lpt" ] || fail "printed although the printer was never ready"
next_session

# Another key retries; once the destination can be written the whole file is printed.
start_program "$work" env DOBRANA_LPT1="$lpt" "$DOBRANA_BIN/drucken" text.txt 60 2
wait_for "Drucker nicht bereit !"
keys Enter
# The retry finds the printer still not ready and asks again.
for ((i = 0; i < 200; i++)); do
  [ "$(screen | grep -c "Drucker nicht bereit !")" -ge 2 ] && break
  sleep 0.05
done
[ "$(screen | grep -c "Drucker nicht bereit !")" -ge 2 ] || fail "the retry did not ask again"
mkdir -p "$work/spool"
keys Enter
rc=$(wait_exit)
[ "$rc" = 0 ] || fail "retry: exit code $rc"
[ "$(cat "$lpt")" = "$(printf '  eins\r\n  zwei\r\n')" ] || fail "retry printed $(od -c "$lpt")"
next_session

# Without any input the question is answered as an abort: no hang.
rm -rf "$work/spool"
rc=0
timeout 20 env DOBRANA_LPT1="$lpt" "$DOBRANA_BIN/drucken" text.txt 60 0 </dev/null >"$E2E_DIR/stdout" 2>&1 || rc=$?
[ "$rc" = 0 ] || fail "not ready with closed input: exit code $rc"
grep -qF "Drucker nicht bereit !" "$E2E_DIR/stdout" || fail "no not-ready note: $(cat "$E2E_DIR/stdout")"
[ ! -e "$lpt" ] || fail "printed although the printer was never ready"
echo "PASS"
