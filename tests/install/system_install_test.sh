#!/usr/bin/env bash
# cmake --install into a fresh prefix: the programs, the diskette folder with every file INSTALL
# copies, and the man pages in English and German, each of which man renders without a warning.
set -euo pipefail
build=$(cd "$1" && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cmake --install "$build" --prefix "$prefix" >/dev/null
for program in dobrana drucken dobrana-install dobrana-vorlage dobrana-pdf dobrana-kalender dobrana-euro dobrana-rechnungen; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program missing"
  "$prefix/bin/$program" --version | grep -q "^$program (Dobrana) " || fail "$program --version"
done
# --help: German and English usage, exit code 0, and nothing made (dobrana-demo took it for a
# directory once); DOBRANA itself answers before it looks for a terminal.
for program in dobrana drucken dobrana-install dobrana-demo dobrana-drivers dobrana-vorlage dobrana-kalender dobrana-euro dobrana-rechnungen; do
  out=$(cd "$prefix" && "$build/bin/$program" --help) || fail "$program --help failed"
  grep -q "^Aufruf: $program" <<<"$out" && grep -q "^Usage: $program" <<<"$out" || fail "$program --help: $out"
done
[ ! -e "$prefix/--help" ] || fail "dobrana-demo --help made a directory"
diskette="$prefix/share/dobrana/diskette"
for f in DOBRANA.EXE EDITOR.EXE DRUCKEN.EXE INSTALL.EXE HANDBUCH.BAT SETUP.TXT VERWALTU.TXT APP2WORD.STR \
         ADR2WORD.STR EPSON8.DRV EPSON24.DRV EPSONBJ.DRV HP.DRV EPSON8.OVL EPSON24.OVL EPSONBJ.OVL HP.OVL \
         RESERV.APT RESBEST.APT RECHNUNG.APT DRUCKER.KNF; do
  [ -s "$diskette/$f" ] || fail "diskette file $f missing"
done
for f in DOBRANA.EXE EDITOR.EXE DRUCKEN.EXE INSTALL.EXE; do [ -x "$diskette/$f" ] || fail "$f not executable"; done
[ ! -e "$diskette/Makefile" ] && [ ! -e "$diskette/CMakeFiles" ] || fail "build files on the diskette"
for page in dobrana drucken dobrana-install dobrana-vorlage dobrana-pdf dobrana-kalender dobrana-euro dobrana-rechnungen; do
  for dir in man1 de/man1; do
    file="$prefix/share/man/$dir/$page.1"
    [ -f "$file" ] || fail "$dir/$page.1 missing"
    out=$(LANG=C.UTF-8 MANWIDTH=80 man -l "$file" 2>&1 >/dev/null) || fail "man -l $dir/$page.1 failed"
    [ -z "$out" ] || fail "man -l $dir/$page.1: $out"
    LANG=C.UTF-8 MANWIDTH=80 man -l "$file" 2>/dev/null | grep -q "$page" || fail "$dir/$page.1 renders without its name"
  done
done
LANG=C.UTF-8 MANWIDTH=80 man -l "$prefix/share/man/de/man1/dobrana.1" | grep -q "BESCHREIBUNG" || fail "de/dobrana.1 not German"
LANG=C.UTF-8 MANWIDTH=80 man -l "$prefix/share/man/man1/dobrana.1" | grep -q "DESCRIPTION" || fail "dobrana.1 not English"
