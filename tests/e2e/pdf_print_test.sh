#!/usr/bin/env bash
# Printing to PDF: DRUCKEN's file through a port whose command is dobrana-pdf; the PDF has the
# sheets and the text that was printed.
source "$(dirname "$0")/lib.sh"
work="$E2E_DIR/work"
mkdir -p "$work"
cd "$work"
unset DOBRANA_LPT2 DOBRANA_LPT3 DOBRANA_LPT4

pages() { pdfinfo "$1" | sed -n 's/^Pages: *//p'; }

# Ten lines, a page mark, a second page: with 67 lines per page the mark fills the first sheet.
: >brief.txt
printf 'Sehr geehrte Frau M\x81ller,\r\n\r\n' >>brief.txt
printf '\xc9\xcd\xcd\xcd\xbb Gr\x81\xe1e aus dem Haus am See\r\n' >>brief.txt
for i in 4 5 6 7 8 9 10; do printf 'Zeile %s\r\n' "$i" >>brief.txt; done
printf '\016Seite 2\r\n' >>brief.txt
export DOBRANA_LPT1="|'$DOBRANA_BIN/dobrana-pdf' --out '$work/Briefe/brief-%Y%m%d.pdf'"
rc=0
"$DOBRANA_BIN/drucken" brief.txt 67 5 </dev/null >"$E2E_DIR/stdout" 2>&1 || rc=$?
[ "$rc" = 0 ] || fail "DRUCKEN exit code $rc: $(cat "$E2E_DIR/stdout")"
pdf="$work/Briefe/brief-$(date +%Y%m%d).pdf"
[ -s "$pdf" ] || fail "no PDF: $(ls -R "$work")"
[ "$(pages "$pdf")" = 2 ] || fail "pages: $(pdfinfo "$pdf")"
text=$(pdftotext -layout "$pdf" -)
for expected in "Sehr geehrte Frau Müller," "╔═══╗ Grüße aus dem Haus am See" "Zeile 10" "Seite 2"; do
  grep -qF -- "$expected" <<<"$text" || fail "PDF text lacks \"$expected\": $text"
done
# The margin of five blanks: the first word starts 1/8 inch + 5 columns of 1/10 inch from the edge.
pdftotext -bbox "$pdf" - | grep -q '<word xMin="45.0[0-9]*" [^>]*>Sehr</word>' ||
  fail "margin: $(pdftotext -bbox "$pdf" - | grep -m1 word)"

# The same file again: a second PDF beside the first, none replaced.
"$DOBRANA_BIN/drucken" brief.txt 67 5 </dev/null >/dev/null 2>&1 || fail "second DRUCKEN run"
[ -s "${pdf%.pdf}-2.pdf" ] || fail "no second PDF: $(ls "$work/Briefe")"
echo "PASS"
