#!/usr/bin/env bash
# DRUCKEN's warnings: answered in the terminal, from a pipe, and with no input at all.
source "$(dirname "$0")/lib.sh"
work="$E2E_DIR/work"
mkdir -p "$work"
cd "$work"
lpt="$work/lpt1.out"
printf 'eins\r\nzwei\r\n' >text.txt

# In the terminal: 73 lines per page ask warning 11; "a" ends the program with exit code 11.
start_program "$work" env DOBRANA_LPT1="$lpt" "$DOBRANA_BIN/drucken" text.txt 73 0
wait_for "Warnung 11:  Sind Sie sicher, daß Ihr Drucker mehr als 72 Zeilen auf einer"
wait_for "             Seite drucken kann ([A]bbruch oder [F]ortfahren) ?"
keys x
keys a
rc=$(wait_exit)
[ "$rc" = 11 ] || fail "warning 11 answered a: exit code $rc"
[ ! -s "$lpt" ] || fail "printed after an abort"
next_session

# In the terminal: a margin of 16 asks warning 12; "f" goes on and prints with the margin.
start_program "$work" env DOBRANA_LPT1="$lpt" "$DOBRANA_BIN/drucken" text.txt 60 16
wait_for "Warnung 12:  Sind Sie sicher, daß Sie mit einen Rand von mehr als 15 Zeichen"
wait_for "             drucken wollen ? Bei einer Blatt-Breite von 80 Zeichen (Standard)"
wait_for "             werden einige Zeilen zu lang werden ([A]bbruch, [F]ortfahren) !"
keys f
rc=$(wait_exit)
[ "$rc" = 0 ] || fail "warning 12 answered f: exit code $rc"
blanks=$(printf '%16s' '')
[ "$(cat "$lpt")" = "$(printf '%seins\r\n%szwei\r\n' "$blanks" "$blanks")" ] || fail "margin 16: $(od -c "$lpt")"
next_session

# run INPUT ARGS...: DRUCKEN with INPUT on standard input and standard output to a file.
run() {
  local input=$1; shift
  rm -f "$lpt"
  rc=0
  printf '%s' "$input" | DOBRANA_LPT1="$lpt" "$DOBRANA_BIN/drucken" "$@" >"$E2E_DIR/stdout" 2>&1 || rc=$?
  out=$(tr -d '\r' <"$E2E_DIR/stdout")
}

# The limits themselves ask nothing.
run "" text.txt 72 15
[ "$rc" = 0 ] || fail "72 lines, margin 15: exit code $rc ($out)"
grep -q Warnung <<<"$out" && fail "72 lines, margin 15 warned: $out"

# From a pipe: keys other than a and f are passed over, the answer is echoed in upper case.
run "xyf" text.txt 73 0
[ "$rc" = 0 ] || fail "piped f: exit code $rc ($out)"
grep -qF "Seite drucken kann ([A]bbruch oder [F]ortfahren) ? F" <<<"$out" || fail "echo of F: $out"
[ "$(cat "$lpt")" = "$(printf 'eins\r\nzwei\r\n')" ] || fail "piped f printed $(od -c "$lpt")"
run "F" text.txt 73 16
[ "$rc" = 12 ] || fail "second warning without answer: exit code $rc ($out)"
run "A" text.txt 60 20
[ "$rc" = 12 ] || fail "piped A: exit code $rc ($out)"

# A closed input is an abort, never a hang.
rc=0
timeout 20 env DOBRANA_LPT1="$lpt" "$DOBRANA_BIN/drucken" text.txt 100 0 </dev/null >/dev/null 2>&1 || rc=$?
[ "$rc" = 11 ] || fail "closed input: exit code $rc"
echo "PASS"
