#!/usr/bin/env bash
# A guest leaves on 4 July and the invoice is printed at the start; at the first start of the next
# year the New Year screen greets, the year-end statement with that stay goes to the printer file,
# JEAR.DAT is empty afterwards and the accounting year has advanced.
source "$(dirname "$0")/lib.sh"
data="$E2E_DIR/data"
summer='2026-07-04 10:00:00'
newyear='2027-01-01 10:00:00'
# Made before the first arrival, so the demo's stays lie in 2026.
"$AT_TIME" '2026-06-01 10:00:00' "$DOBRANA_BIN/dobrana-demo" "$data" >/dev/null || fail "dobrana-demo failed"
"$DOBRANA_BIN/dobrana-vorlage" schreiben "$DOBRANA_SOURCE/dist/vorlagen/rechnung.txt" "$data/RECHNUNG.APT" \
  || fail "no invoice template"
# Only the first stay of the list, Schäfer's, stays in the protected set.
truncate -s 78 "$data/LISTEN.DAT"
unset DOBRANA_LPT2 DOBRANA_LPT3 DOBRANA_LPT4
cp437() { iconv -f UTF-8 -t CP437 <<<"$1" | tr -d '\n'; }
has() { LC_ALL=C grep -qaF -- "$(cp437 "$2")" "$1"; }

# The demo's Schäfer (customer 4, flat 3) stays from 20 June to today, not confirmed yet.
start_program "$data" env DOBRANA_LPT1="$E2E_DIR/invoice.prn" "$AT_TIME" "$summer" "$DOBRANA_BIN/dobrana"
wait_for "Willkommen in der"
keys -l demo
keys Enter
wait_for "Schäfers sollten am 20. 6.2026 ankommen."
keys j
wait_for "Schäfers sollten am  4. 7.2026 abreisen."
keys j
wait_for "Soll dies jetzt noch nachgeholt werden (j/n) ?"
keys j
wait_for "V E R W A L T U N G" 20
keys 0
wait_for "Wollen Sie die Dobrana wirklich verlassen (j/n) ?"
keys j
[ "$(wait_exit)" = 0 ] || fail "exit code $(cat "$E2E_DIR/exit-code") after the summer start"
has "$E2E_DIR/invoice.prn" "Schäfer" || fail "the invoice does not name the guests"
[ "$(stat -c %s "$data/JEAR.DAT")" = 55 ] || fail "JEAR.DAT holds $(stat -c %s "$data/JEAR.DAT") bytes, not one stay"

# New Year's Day: greeting, statement, empty file, year 2027.
next_session
start_program "$data" env DOBRANA_LPT1="$E2E_DIR/statement.prn" "$AT_TIME" "$newyear" "$DOBRANA_BIN/dobrana"
wait_for "Willkommen in der"
keys -l demo
keys Enter
wait_for "P R O S I T   N E U J A H R   !"
wait_for "wünscht Ihnen Varnik"
keys Enter
wait_for "V E R W A L T U N G" 20
keys 0
wait_for "Wollen Sie die Dobrana wirklich verlassen (j/n) ?"
keys j
[ "$(wait_exit)" = 0 ] || fail "exit code $(cat "$E2E_DIR/exit-code") after the New Year start"
has "$E2E_DIR/statement.prn" "Jahres-Endabrechnung 2026 :" || fail "no statement title"
has "$E2E_DIR/statement.prn" "(  4)  Schäfer                │20. 6.2026│ 4. 7.2026│      3│ 1030,- EU" \
  || fail "the stay is not in the statement: $(iconv -f CP437 -t UTF-8 "$E2E_DIR/statement.prn")"
has "$E2E_DIR/statement.prn" "Brutto-Gesamteinnahmen:  1030,- EU" || fail "no total"
[ "$(stat -c %s "$data/JEAR.DAT")" = 0 ] || fail "JEAR.DAT was not emptied"
[ "$(od -An -tu2 -j60 -N2 "$data/DOBRANA.KNF" | tr -d ' ')" = 2027 ] || fail "the accounting year did not advance"
[ "$(od -An -tu1 -j66 -N1 "$data/DOBRANA.KNF" | tr -d ' ')" = 0 ] || fail "the crash marker was left"
echo "PASS"
