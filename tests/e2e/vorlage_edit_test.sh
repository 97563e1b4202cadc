#!/usr/bin/env bash
# The template tool as an owner uses it: a sample letter to text, edited, written back; a mistake
# refused with its line, the template untouched; the printer settings the same way.
source "$(dirname "$0")/lib.sh"
tool="$DOBRANA_BIN/dobrana-vorlage"
dist="$DOBRANA_BIN/../dist"
cd "$E2E_DIR"

cp "$dist/RECHNUNG.APT" .
"$tool" zeigen RECHNUNG.APT > rechnung.txt || fail "zeigen ended with $?"
"$tool" schreiben rechnung.txt NEU.APT || fail "schreiben ended with $?"
cmp -s RECHNUNG.APT NEU.APT || fail "the text of the sample invoice does not write the same bytes"

sed -i 's/^Mit freundlichen Grüßen$/Herzliche Grüße von der Ostsee/' rechnung.txt
"$tool" schreiben rechnung.txt RECHNUNG.APT || fail "the edited letter was not written"
"$tool" zeigen RECHNUNG.APT | grep -qx 'Herzliche Grüße von der Ostsee' || fail "the edit is not in the template"
cp RECHNUNG.APT before.APT

sed -i '3s/$/ Preis in €/' rechnung.txt
set +e
"$tool" schreiben rechnung.txt RECHNUNG.APT 2> error.txt
code=$?
set -e
[ "$code" = 1 ] || fail "a refused text ended with $code, not 1"
grep -q '^dobrana-vorlage: rechnung.txt:3: Das Zeichen „€“ gibt es in Codeseite 437 nicht' error.txt ||
  fail "unexpected message: $(cat error.txt)"
cmp -s RECHNUNG.APT before.APT || fail "a refused text changed the template"
[ "$(ls)" = "$(printf '%s\n' NEU.APT RECHNUNG.APT before.APT error.txt rechnung.txt)" ] || fail "files left behind: $(ls)"

"$tool" drucker zeigen "$dist/DRUCKER.KNF" > drucker.txt || fail "drucker zeigen ended with $?"
grep -qx 'Appartement 2:' drucker.txt || fail "the (empty) telephone of flat 2 is not shown"
"$tool" drucker schreiben drucker.txt DRUCKER.KNF || fail "drucker schreiben ended with $?"
cmp -s DRUCKER.KNF "$dist/DRUCKER.KNF" || fail "the printer settings do not write the same bytes"

"$tool" --help | grep -q '^Aufruf: dobrana-vorlage zeigen VORLAGE.APT' || fail "no help"
set +e
"$tool" 2>/dev/null
code=$?
set -e
[ "$code" = 2 ] || fail "a call without a command ended with $code, not 2"
echo "ok"
