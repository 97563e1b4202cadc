#!/usr/bin/env bash
# DRUCKEN run from a script: the bytes it prints to LPT1 (a file), its error reports and exit codes.
source "$(dirname "$0")/lib.sh"
work="$E2E_DIR/work"
mkdir -p "$work"
cd "$work"
export DOBRANA_LPT1="$work/lpt1.out"
unset DOBRANA_LPT2 DOBRANA_LPT3 DOBRANA_LPT4

# run ARGS...: runs DRUCKEN with standard output to a file (so it draws nothing) and no input;
# leaves the output without CRs in $out and the exit code in $rc.
run() {
  rm -f "$DOBRANA_LPT1"
  rc=0
  "$DOBRANA_BIN/drucken" "$@" </dev/null >"$E2E_DIR/stdout" 2>"$E2E_DIR/stderr" || rc=$?
  out=$(tr -d '\r' <"$E2E_DIR/stdout")
}
printed() { cat "$DOBRANA_LPT1" 2>/dev/null || true; }
expect_rc() { [ "$rc" = "$1" ] || fail "exit code $rc, expected $1 (output: $out)"; }
expect_out() { grep -qF -- "$1" <<<"$out" || fail "output lacks \"$1\": $out"; }
expect_nothing_printed() { [ ! -s "$DOBRANA_LPT1" ] || fail "printed: $(printed | od -c | head)"; }

# Margin and CR LF: every line gets the blanks, a last line without line end is a line too.
printf 'eins\r\nzwei\r\n\r\ndrei' >text.txt
run text.txt 60 4
expect_rc 0
[ "$(printed)" = "$(printf '    eins\r\n    zwei\r\n    \r\n    drei\r\n')" ] || fail "margin: $(printed | od -c)"

# The page-fill example: a mark after 10 lines with 60 lines per page sends 50 empty lines.
: >paged.txt
for i in 1 2 3 4 5 6 7 8 9 10; do printf 'Zeile %s\r\n' "$i" >>paged.txt; done
printf '\016Seite 2\r\n' >>paged.txt
run paged.txt 60 0
expect_rc 0
{
  for i in 1 2 3 4 5 6 7 8 9 10; do printf 'Zeile %s\r\n' "$i"; done
  for i in $(seq 50); do printf '\r\n'; done
  printf ' Seite 2\r\n'
} >expected.out
cmp -s expected.out "$DOBRANA_LPT1" || fail "page fill: $(diff <(od -c expected.out) <(od -c "$DOBRANA_LPT1") | head)"

# Without marks the lines per page have no effect.
run text.txt 2 0
expect_rc 0
[ "$(printed)" = "$(printf 'eins\r\nzwei\r\n\r\ndrei\r\n')" ] || fail "no marks: $(printed | od -c)"

# An empty file prints nothing and ends well.
: >empty.txt
run empty.txt 60 0
expect_rc 0
expect_nothing_printed

# 53248 bytes are printed; one byte more is refused with error 3.
: >full.txt
for i in $(seq 832); do printf '%062d\r\n' "$i" >>full.txt; done
[ "$(stat -c %s full.txt)" = 53248 ] || fail "fixture size"
run full.txt 60 0
expect_rc 0
cmp -s full.txt "$DOBRANA_LPT1" || fail "53248 bytes were not printed as they are"
cp full.txt over.txt && printf 'x' >>over.txt
run over.txt 60 0
expect_rc 3
expect_out "Fehler 3:  Angegebene Datei zu groß für Ausdruck !"
expect_nothing_printed

# Errors 1, 2, 4, 5, 6, 7 with their texts and exit codes; nothing is printed.
run text.txt 60
expect_rc 1
expect_out "Fehler 1:  Falsche Parameter !"
expect_out '     Aufruf:  DRUCKEN "Datei" "Zeilen/Seite" "linker Rand" ["Drucker Port"]'
expect_nothing_printed
run text.txt 60 0 1 5
expect_rc 1
run missing.txt 60 0
expect_rc 2
expect_out "Fehler 2:  Angegebene Datei nicht gefunden !"
mkdir -p folder
run folder 60 0
expect_rc 2
run text.txt sechzig 0
expect_rc 4
expect_out 'Fehler 4:  Parameter 2 ("Zeilen/Seite") ist keine Zahl !'
run text.txt 60 -1
expect_rc 5
expect_out 'Fehler 5:  Parameter 3 ("linker Rand") ist keine Zahl !'
run text.txt 60 0 x
expect_rc 6
expect_out 'Fehler 6:  Parameter 4 ("Drucker Port") ist keine Zahl !'
run text.txt 60 0 2
expect_rc 7
expect_out 'Fehler 7:  Parameter 4 ("Drucker Port") bezeichnet keinen zulässigen Druckeranschluß !'
expect_nothing_printed
run text.txt 60 0 0
expect_rc 7

# A file name in another letter case is found, as DOS would.
run TEXT.TXT 60 0
expect_rc 0

# The printer port parameter picks the port.
export DOBRANA_LPT2="$work/lpt2.out"
run text.txt 60 0 2
expect_rc 0
expect_nothing_printed
[ "$(cat lpt2.out)" = "$(printf 'eins\r\nzwei\r\n\r\ndrei\r\n')" ] || fail "LPT2: $(od -c lpt2.out)"

# A printer command gets the bytes through a pipe, finished when DRUCKEN ends.
export DOBRANA_LPT1="|cat >>'$work/piped.out'"
run text.txt 60 1
expect_rc 0
[ "$(cat piped.out)" = "$(printf ' eins\r\n zwei\r\n \r\n drei\r\n')" ] || fail "pipe: $(od -c piped.out)"
echo "PASS"
