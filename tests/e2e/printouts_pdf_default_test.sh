#!/usr/bin/env bash
# Printing with no printer port set: every printout of DRUCKEN and DOBRANA becomes a PDF of its own
# in Ausdrucke/ of the data directory, named by date, time and what was printed, and the programs
# say where it went. Two invoices in a row are two files, each letter on one sheet of its own.
source "$(dirname "$0")/lib.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
command -v pdfinfo >/dev/null || fail "pdfinfo (poppler-utils) is not installed"
unset DOBRANA_LPT1 DOBRANA_LPT2 DOBRANA_LPT3 DOBRANA_LPT4
pages() { pdfinfo "$1" | sed -n 's/^Pages: *//p'; }
# page_text PDF N: the text of page N
page_text() { pdftotext -layout -f "$2" -l "$2" "$1" -; }
# first_line PDF N: the first line of page N that holds anything
first_line() { page_text "$1" "$2" | sed -n '/[^[:space:]]/{s/^ *//;p;q}'; }
# shown_file: the file the window at the end of a printout names, once it is there (one cell of
# it may be under the mouse cursor in the middle of the screen), as it is in the data directory
shown_file() {
  wait_for "Gespeichert: Ausdrucke/"
  local shown
  shown=$(screen | sed -n 's/.*Gespeichert: \(Ausdrucke\/[^ ║]*\.pdf\).*/\1/p' | head -1)
  (cd "$data" && compgen -G "${shown//♦/?}") || fail "no file \"$shown\" in $data: $(ls "$data/Ausdrucke")"
}

# --- DRUCKEN: a UTF-8 text with a page-break mark, 67 lines to a page as one sheet holds.
work="$E2E_DIR/work"
mkdir -p "$work"
printf 'Grüße aus dem Haus\r\nZeile 2\r\n\x0eZweite Seite\r\n' >"$work/liste.txt"
rc=0
(cd "$work" && "$AT_TIME" '2027-01-04 10:12:00' "$DOBRANA_BIN/drucken" liste.txt 67 5 </dev/null >"$E2E_DIR/stdout" 2>&1) \
  || rc=$?
[ "$rc" = 0 ] || fail "DRUCKEN ended with $rc: $(cat "$E2E_DIR/stdout")"
pdf="$work/Ausdrucke/2027-01-04_1012_liste.pdf"
grep -qF "Gespeichert: Ausdrucke/2027-01-04_1012_liste.pdf" "$E2E_DIR/stdout" || fail "DRUCKEN said: $(cat "$E2E_DIR/stdout")"
[ -f "$pdf" ] || fail "no $pdf: $(ls -R "$work")"
[ "$(pages "$pdf")" = 2 ] || fail "DRUCKEN pages: $(pdfinfo "$pdf")"
[ "$(first_line "$pdf" 1)" = "Grüße aus dem Haus" ] || fail "page 1: $(page_text "$pdf" 1)"
[ "$(first_line "$pdf" 2)" = "Zweite Seite" ] || fail "the mark's page does not start a sheet: $(page_text "$pdf" 2)"
# The same file once more: a second file beside it, the first one kept.
(cd "$work" && "$AT_TIME" '2027-01-04 10:12:00' "$DOBRANA_BIN/drucken" liste.txt 67 5 </dev/null >/dev/null 2>&1) \
  || fail "second DRUCKEN run"
[ -f "$work/Ausdrucke/2027-01-04_1012_liste-2.pdf" ] || fail "the second printout replaced the first: $(ls "$work/Ausdrucke")"
[ "$(ls "$work/Ausdrucke" | wc -l)" = 2 ] || fail "files: $(ls "$work/Ausdrucke")"

# --- DOBRANA on the demo house with the diskette's invoice and printer settings.
diskette="$DOBRANA_BIN/../dist"
data="$E2E_DIR/data"
"$AT_TIME" '1997-03-05 10:00:00' "$DOBRANA_BIN/dobrana-demo" "$data" >/dev/null || fail "dobrana-demo failed"
cp "$diskette/RECHNUNG.APT" "$diskette/DRUCKER.KNF" "$data/"
# Print mode "(i)ntern" only: the letters go to the printer and nowhere else.
printf '\x01' | dd of="$data/DOBRANA.KNF" bs=1 seek=63 count=1 conv=notrunc status=none

start_program "$data" "$AT_TIME" '1997-03-05 10:00:00' "$DOBRANA_BIN/dobrana"
wait_for "Willkommen in der"
keys -l demo
keys Enter
wait_for "V E R W A L T U N G"

# The address list.
keys 1
wait_for "ResDaten:<R>"
keys D
wait_for "Sollen die Adressen wirklich ausgedruckt werden (j/n) ?"
keys j
addresses=$(shown_file)
[[ "$addresses" == Ausdrucke/1997-03-05_10[0-9][0-9]_Adressliste.pdf ]] || fail "address list file: $addresses"
keys Enter
wait_gone "Gespeichert:"
keys Escape
wait_for "V E R W A L T U N G"

# The overview of flat 1 in the reservation table.
keys 2
wait_for "Die Übersicht für Appartement Nr. 1:"
keys D
wait_for "Soll diese Liste wirklich ausgedruckt werden (j/n) ?"
keys j
overview=$(shown_file)
[[ "$overview" == Ausdrucke/1997-03-05_10[0-9][0-9]_Uebersicht_Appartement_1.pdf ]] || fail "overview file: $overview"
keys Enter
wait_gone "Gespeichert:"
keys Escape
wait_for "V E R W A L T U N G"

# The invoice of customer 1, twice.
invoice_of_customer_1
first=$(shown_file)
keys Enter
wait_for "V E R W A L T U N G"
invoice_of_customer_1
wait_for "Soll sie trotzdem ausgedruckt werden (j/n) ?"
keys j
second=$(shown_file)
keys Enter
wait_for "V E R W A L T U N G"
[[ "$first" == Ausdrucke/1997-03-05_10[0-9][0-9]_Rechnung_Albrecht.pdf ]] || fail "first invoice file: $first"
[[ "$second" == Ausdrucke/1997-03-05_10[0-9][0-9]_Rechnung_Albrecht*.pdf && "$second" != "$first" ]] \
  || fail "second invoice file: $second (first $first)"
keys 0
wait_for "Wollen Sie die Dobrana wirklich verlassen (j/n) ?"
keys j
[ "$(wait_exit)" = 0 ] || fail "exit code $(cat "$E2E_DIR/exit-code")"

[ "$(ls "$data/Ausdrucke" | wc -l)" = 4 ] || fail "files in Ausdrucke: $(ls "$data/Ausdrucke")"
pdf="$data/$addresses"
[ "$(pages "$pdf")" = 1 ] || fail "address list pages: $(pdfinfo "$pdf")"
for expected in "Albrecht, Hans (" "Lindenweg 4   ;   80331 München"; do
  page_text "$pdf" 1 | grep -qF -- "$expected" || fail "address list lacks \"$expected\": $(page_text "$pdf" 1)"
done
pdf="$data/$overview"
[ "$(pages "$pdf")" = 1 ] || fail "overview pages: $(pdfinfo "$pdf")"
[ "$(first_line "$pdf" 1)" = "Die Übersicht für Appartement Nr. 1:" ] || fail "overview: $(page_text "$pdf" 1)"
# Each invoice fills one sheet, from its top: the page length of the diskette's printer settings
# is a sheet of the PDF printer.
for letter in "$first" "$second"; do
  pdf="$data/$letter"
  [ "$(pages "$pdf")" = 1 ] || fail "$letter pages: $(pdfinfo "$pdf")"
  for expected in "Rechnung" "Albrecht" "Lindenweg 4" "80331 München"; do
    page_text "$pdf" 1 | grep -qF -- "$expected" || fail "$letter lacks \"$expected\": $(page_text "$pdf" 1)"
  done
done
cmp -s <(page_text "$data/$first" 1) <(page_text "$data/$second" 1) || fail "the two invoices differ"

# The same two invoices as raw bytes in one file, then rendered: the second starts on sheet 2, at
# its top line, as the first did on sheet 1.
next_session
start_program "$data" env DOBRANA_LPT1="$E2E_DIR/two.prn" "$AT_TIME" '1997-03-05 10:00:00' "$DOBRANA_BIN/dobrana"
wait_for "Willkommen in der"
keys -l demo
keys Enter
wait_for "V E R W A L T U N G"
for n in 1 2; do
  invoice_of_customer_1
  wait_for "Soll sie trotzdem ausgedruckt werden (j/n) ?"
  keys j
  wait_for "V E R W A L T U N G"
done
screen | grep -qF "Gespeichert:" && fail "a raw port names no file"
keys 0
wait_for "Wollen Sie die Dobrana wirklich verlassen (j/n) ?"
keys j
[ "$(wait_exit)" = 0 ] || fail "exit code $(cat "$E2E_DIR/exit-code") with the raw port"
"$DOBRANA_BIN/dobrana-pdf" --out "$E2E_DIR/two.pdf" <"$E2E_DIR/two.prn" || fail "dobrana-pdf"
[ "$(pages "$E2E_DIR/two.pdf")" = 2 ] || fail "two invoices in a row: $(pdfinfo "$E2E_DIR/two.pdf")"
top=$(first_line "$E2E_DIR/two.pdf" 1)
[ -n "$top" ] && [ "$(first_line "$E2E_DIR/two.pdf" 2)" = "$top" ] \
  || fail "the second invoice does not start at the top of its sheet: $(page_text "$E2E_DIR/two.pdf" 2 | head -5)"
ls "$data" | grep -qi "LPT1.PRN" && fail "LPT1.PRN was written"

# --- The year-end statement: a guest leaves on 4 July, the invoice is printed at the start; the
# first start of the next year prints the statement.
next_session
data="$E2E_DIR/year"
"$AT_TIME" '2026-06-01 10:00:00' "$DOBRANA_BIN/dobrana-demo" "$data" >/dev/null || fail "dobrana-demo failed"
cp "$diskette/RECHNUNG.APT" "$diskette/DRUCKER.KNF" "$data/"
truncate -s 78 "$data/LISTEN.DAT"  # Schäfer's stay alone
start_program "$data" "$AT_TIME" '2026-07-04 10:00:00' "$DOBRANA_BIN/dobrana"
wait_for "Willkommen in der"
keys -l demo
keys Enter
wait_for "Schäfers sollten am 20. 6.2026 ankommen."
keys j
wait_for "Schäfers sollten am  4. 7.2026 abreisen."
keys j
wait_for "Soll dies jetzt noch nachgeholt werden (j/n) ?"
keys j
invoice=$(shown_file)
[[ "$invoice" == Ausdrucke/2026-07-04_10[0-9][0-9]_Rechnung_Sch*fer.pdf ]] || fail "invoice file: $invoice"
keys Enter
wait_for "V E R W A L T U N G" 20
keys 0
wait_for "Wollen Sie die Dobrana wirklich verlassen (j/n) ?"
keys j
[ "$(wait_exit)" = 0 ] || fail "exit code $(cat "$E2E_DIR/exit-code") after the summer start"
next_session
start_program "$data" "$AT_TIME" '2027-01-01 10:00:00' "$DOBRANA_BIN/dobrana"
wait_for "Willkommen in der"
keys -l demo
keys Enter
wait_for "wünscht Ihnen Varnik"
keys Enter
statement=$(shown_file)
[[ "$statement" == Ausdrucke/2027-01-01_10[0-9][0-9]_Jahresabschluss_2026.pdf ]] || fail "statement file: $statement"
keys Enter
wait_for "V E R W A L T U N G" 20
keys 0
wait_for "Wollen Sie die Dobrana wirklich verlassen (j/n) ?"
keys j
[ "$(wait_exit)" = 0 ] || fail "exit code $(cat "$E2E_DIR/exit-code") after the New Year start"
[ "$(ls "$data/Ausdrucke" | wc -l)" = 2 ] || fail "files in Ausdrucke: $(ls "$data/Ausdrucke")"
[ "$(pages "$data/$invoice")" = 1 ] || fail "invoice pages: $(pdfinfo "$data/$invoice")"
page_text "$data/$invoice" 1 | grep -qF "Schäfer" || fail "the invoice does not name the guests"
pdf="$data/$statement"
[ "$(pages "$pdf")" = 1 ] || fail "statement pages: $(pdfinfo "$pdf")"
for expected in "Jahres-Endabrechnung 2026 :" "Schäfer" "Brutto-Gesamteinnahmen:" "1030,- EU"; do
  page_text "$pdf" 1 | grep -qF -- "$expected" || fail "statement lacks \"$expected\": $(page_text "$pdf" 1)"
done
[ "$(stat -c %s "$data/JEAR.DAT")" = 0 ] || fail "the statement in a PDF did not close the year"
echo "PASS"
