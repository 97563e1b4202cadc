#!/usr/bin/env bash
# INSTALL from the diskette folder into a new directory of a fresh home, then DOBRANA started
# there greets with the house name and opens the protected set with the codeword just typed.
source "$(dirname "$0")/lib.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
diskette="$DOBRANA_BIN/../dist"
[ -x "$diskette/INSTALL.EXE" ] || fail "no INSTALL.EXE in $diskette"
home="$E2E_DIR/home"
mkdir -p "$home"

start_program "$diskette" env HOME="$home" "$AT_TIME" '1997-03-05 10:00:00' ./INSTALL.EXE
wait_for "Auf welchen Laufwerk soll die Dobrana installiert werden ?"
keys a c
wait_for "(maximal 50 Zeichen)"
keys '\Ferien\' Enter
wait_for "Installation erfolgt nach:"
screen | grep -qF 'C:\FERIEN....' || fail "the target is not C:\\FERIEN"
keys j
wait_for "Das Unterverzeichnis existiert nicht !"
keys j
wait_for "In der Dobrana wird der Name Ihres Hauses"
keys 'Haus Möwe' Enter
wait_for "Ihre Dobrana soll unter dem Namen"
keys j
wait_for "Geben Sie das Codewort ein"
keys 'Sommer 97' Enter
wait_for "Wiederholen Sie bitte"
screen | grep -qF '*********.....' || fail "the codeword was shown"
keys 'Sommer 97' Enter
wait_for "Wieviele Appartements"
keys 3
wait_for "Durch die Dobrana sollen 3 Wohnungen betreut werden."
keys j
code=$(wait_exit)
[ "$code" = 0 ] || fail "INSTALL ended with $code"
screen | grep -qF 'CD \FERIEN  <<Return>>' || fail "the final message lost its path"

target="$home/FERIEN"
for f in DOBRANA.EXE EDITOR.EXE DRUCKEN.EXE HANDBUCH.BAT SETUP.TXT VERWALTU.TXT APP2WORD.STR ADR2WORD.STR \
         EPSON8.DRV EPSON24.DRV EPSONBJ.DRV HP.DRV EPSON8.OVL EPSON24.OVL EPSONBJ.OVL HP.OVL DRUCKER.KNF; do
  cmp -s "$diskette/$f" "$target/$f" || fail "$f was not copied"
done
# The sample letters in euro, with the house name typed in their sender lines and nothing else changed.
for f in RESERV.APT RESBEST.APT RECHNUNG.APT; do
  diff <("$diskette/EDITOR.EXE" zeigen "$diskette/$f" | sed 's/{Absender Haus: \[Haus\]}/{Absender Haus: Haus Möwe}/g') \
       <("$diskette/EDITOR.EXE" zeigen "$target/$f") || fail "$f is not the sample letter with the house name"
done
screen | grep -qF 'EDITOR absender  <<Return>>' || fail "the final message does not name the sender block"
cmp -s "$diskette/ADR2WORD.STR" "$target/ADR2W.TXT" || fail "ADR2W.TXT is not the address header"
[ "$(stat -c %s "$target/DOBRANA.KNF")" = 107 ] || fail "DOBRANA.KNF is not 107 bytes"

next_session
start_program "$target" "$AT_TIME" '1997-03-05 10:00:00' ./DOBRANA.EXE
wait_for "Willkommen in der"
screen | grep -qF "Haus Möwe" || fail "the house name is not greeted"
keys 'Sommer 97' Enter
wait_for "Kundenadressen (1)"
for ((i = 0; i < 100; i++)); do [ -e "$target/ADRESSEN.DAT" ] && break; sleep 0.05; done
[ -e "$target/ADRESSEN.DAT" ] || fail "the protected address file was not opened"
[ ! -e "$target/ADRESSE.DAT" ] || fail "the public set was opened"
