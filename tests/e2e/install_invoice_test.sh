#!/usr/bin/env bash
# A house set up today, as a new owner sets it up: INSTALL, a customer and a stay, a confirmation
# printed to PDF before the sender block is filled (the fields' names in brackets, the house name
# typed at INSTALL), "EDITOR absender" with the owner's values typed, then the invoice to PDF with
# them, in euro, with its number; a reprint shows the same number, and the journal reads back as
# CSV.
source "$(dirname "$0")/lib.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
command -v python3 >/dev/null && command -v pdftotext >/dev/null || exit 77
diskette="$DOBRANA_BIN/../dist"
[ -x "$diskette/INSTALL.EXE" ] || fail "no INSTALL.EXE in $diskette"
home="$E2E_DIR/home"
pdfs="$E2E_DIR/pdf"
mkdir -p "$home" "$pdfs"
when='2027-03-05 10:00:00'

start_program "$diskette" env HOME="$home" "$AT_TIME" "$when" ./INSTALL.EXE
wait_for "Auf welchen Laufwerk soll die Dobrana installiert werden ?"
keys c
wait_for "(maximal 50 Zeichen)"
keys 'Ferien' Enter
wait_for "Installation erfolgt nach:"
keys j
wait_for "Das Unterverzeichnis existiert nicht !"
keys j
wait_for "In der Dobrana wird der Name Ihres Hauses"
keys 'Pension Möwe' Enter
wait_for "Ihre Dobrana soll unter dem Namen"
keys j
wait_for "Geben Sie das Codewort ein"
keys 'Sommer' Enter
wait_for "Wiederholen Sie bitte"
keys 'Sommer' Enter
wait_for "Wieviele Appartements"
keys 2
wait_for "Durch die Dobrana sollen 2 Wohnungen betreut werden."
keys j
[ "$(wait_exit)" = 0 ] || fail "INSTALL ended with $(cat "$E2E_DIR/exit-code")"
screen | grep -qF 'EDITOR absender  <<Return>>' || fail "the final message does not say to fill the sender block"
house="$home/FERIEN"
[ "$(od -An -tx1 -j63 -N1 "$house/DOBRANA.KNF" | tr -d ' ')" = 49 ] || fail "the new house is not in euro"

run_dobrana() {
  next_session
  start_program "$house" env DOBRANA_LPT1="|$DOBRANA_BIN/dobrana-pdf --out $pdfs/brief.pdf" "$AT_TIME" "$when" \
    ./DOBRANA.EXE
  wait_for "Willkommen in der"
  keys Sommer Enter
  wait_for "V E R W A L T U N G"
}
leave_dobrana() {
  keys 0
  wait_for "Wollen Sie die Dobrana wirklich verlassen (j/n) ?"
  keys j
  [ "$(wait_exit)" = 0 ] || fail "DOBRANA ended with $(cat "$E2E_DIR/exit-code")"
}
# wait_pdf N: until the N-th printout is a PDF.
wait_pdf() {
  local i
  for ((i = 0; i < 100; i++)); do
    [ "$(ls "$pdfs" | grep -c '\.pdf$')" -ge "$1" ] && return 0
    sleep 0.1
  done
  fail "printout $1 did not become a PDF: $(ls "$pdfs")"
}
text_of() { pdftotext -layout "$pdfs/$1" -; }

# The first customer and a stay of 7 nights at 55 EUR in flat 2; the confirmation printed.
run_dobrana
keys 1
wait_for "Die Adressen-Datei ist leer !"
keys j
wait_for "Bitte geben Sie die Kundendaten ein:"
keys -l "Hans"
keys Enter
keys -l "Albrecht"
keys Enter
keys 1
wait_for "Kunde Nr. 1"
keys -l "Lindenweg 4"
keys Enter
keys -l "80331 München"
keys Enter
keys Escape
wait_for "V E R W A L T U N G"
keys 1
wait_for "ResDaten:<R>"
keys R
wait_for "rungsdaten eingegeben werden (j/n) ?"
keys j
wait_for "In welches Appartement ziehen"
keys 2
wait_for "Geben Sie das Anreise-"
keys -l "12. 7.2027"
keys Enter
keys -l "19. 7.2027"
keys Enter
wait_for "   1│Albrecht │12. 7.27│19. 7.27│  0│  0│0│"
keys Space
keys -l "55"
keys Enter
wait_for "   1│Albrecht │12. 7.27│19. 7.27│108│ 55│0│"
keys B
wait_for "Was soll für diesen Gast ausgedruckt werden (j/n) ?"
keys n j n
wait_pdf 1
keys Escape
leave_dobrana
confirmation=$(text_of brief.pdf)
for expected in "Pension Möwe" "[Straße]" "[PLZ Ort]" "[Bankverbindung]" "Reservierungsbestätigung" \
                "Hans Albrecht" "7 Nächte zu je   55 EUR"; do
  grep -qF -- "$expected" <<<"$confirmation" || fail "the confirmation lacks \"$expected\": $confirmation"
done
! grep -qE "Seeblick|Strandweg|Kühlungsborn" <<<"$confirmation" || fail "the confirmation names another house"

# The owner's sender block, typed.
next_session
start_program "$house" ./EDITOR.EXE absender
wait_for "Straße (höchstens 30 Zeichen):"
keys -l "Am Deich 12"
keys Enter
wait_for "PLZ Ort (höchstens 30 Zeichen):"
keys -l "25938 Wyk auf Föhr"
keys Enter
wait_for "Telefon (höchstens 25 Zeichen):"
keys -l "04681 5555"
keys Enter
wait_for "E-Mail (höchstens 40 Zeichen):"
keys -l "moewe@example.org"
keys Enter
wait_for "Bankverbindung (höchstens 60 Zeichen):"
keys -l "IBAN DE12 3456 7890 1234 5678 90"
keys Enter
wait_for "Steuernummer (höchstens 30 Zeichen):"
keys -l "Steuernummer 11/222/33333 und noch viel mehr Text"
keys Enter
wait_for "das Feld hat 30."
keys -l "Steuernummer 11/222/33333"
keys Enter
wait_for "Umsatzsteuer: j = 7 %"
keys j Enter
wait_for "Kurtaxe je Person und Nacht"
keys 0 Enter
[ "$(wait_exit)" = 0 ] || fail "absender ended with $(cat "$E2E_DIR/exit-code")"

# The invoice, and again: the same number.
run_dobrana
invoice_of_customer_1
wait_pdf 2
wait_gone "- Die Rechnung"
invoice_of_customer_1
wait_for "bereits einmal ausgedruckt wurde !"
keys j
wait_pdf 3
leave_dobrana
invoice=$(text_of brief-2.pdf)
for expected in "Pension Möwe" "Am Deich 12" "25938 Wyk auf Föhr" "Telefon 04681 5555" "moewe@example.org" \
                "IBAN DE12 3456 7890 1234 5678 90" "Steuernummer 11/222/33333" "Rechnung Nr. 2027-0001" \
                "Rechnungsdatum: 5.3.2027" "Leistungszeitraum 12.7.2027 bis 19.7.2027:"; do
  grep -qF -- "$expected" <<<"$invoice" || fail "the invoice lacks \"$expected\": $invoice"
done
# The amounts, to the cent and in euro alone: 7 x 55 = 385 EUR, 385 / 1.07 = 359.813 net, 25.187 VAT.
grep -qE '^ *7 Nächte zu je   55 EUR +385,00$' <<<"$invoice" || fail "nights line: $invoice"
grep -qE '^ *Gesamtbetrag +385,00$' <<<"$invoice" || fail "total: $invoice"
grep -qE '^ *darin Unterkunft netto +359,81$' <<<"$invoice" || fail "net: $invoice"
grep -qE '^ *darin 7 % Umsatzsteuer +25,19$' <<<"$invoice" || fail "VAT: $invoice"
! grep -qE '\[|Kleinunternehmer|Kurtaxe|DM' <<<"$invoice" || fail "unfilled fields, the small-business note, a tourist tax or DM: $invoice"
[ "$(text_of brief-3.pdf)" = "$invoice" ] || fail "the reprint differs from the invoice"

# The journal: one invoice, as the tax advisor reads it.
"$DOBRANA_BIN/dobrana-rechnungen" "$house" > "$E2E_DIR/rechnungen.csv" || fail "dobrana-rechnungen failed"
python3 - "$E2E_DIR/rechnungen.csv" <<'PY' || fail "the CSV does not read back: $(cat "$E2E_DIR/rechnungen.csv")"
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1], newline='', encoding='utf-8'), delimiter=';'))
assert len(rows) == 1, rows
r = rows[0]
assert (r['Rechnungsnummer'], r['Rechnungsdatum'], r['Kunde'], r['Appartement']) == ('2027-0001', '05.03.2027', 'Hans Albrecht', '2'), r
assert (r['Anreise'], r['Abreise'], r['Nächte'], r['Betrag'], r['Währung']) == ('12.07.2027', '19.07.2027', '7', '385', 'EUR'), r
PY
echo PASS
