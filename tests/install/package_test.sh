#!/usr/bin/env bash
# The Debian package: made by the package target, its files checked (every program with its man
# pages in English and German, the diskette, the doc), lintian without an error; installed with
# dpkg -i into this system when run as root (and removed again with dpkg -r: every file of the
# package goes, the house stays), else unpacked with dpkg -x into a throw-away root. From there
# dobrana-install --version, an INSTALL run from another directory into a new one, and DOBRANA
# in the new house.
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
export DOBRANA_BIN="$build/bin"
source "$source_dir/tests/e2e/lib.sh"  # tmux helpers; sets -euo pipefail
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
for tool in dpkg-deb dpkg-shlibdeps lintian gzip; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh)"
done

# dpkg ARGS...: as dpkg, but waiting (up to a minute) while apt or dpkg of someone else holds the
# package database's lock.
dpkg_waiting() {
  local out i
  for ((i = 0; i < 60; i++)); do
    out=$(dpkg "$@" 2>&1) && return 0
    grep -qi "lock" <<<"$out" || break
    sleep 1
  done
  echo "$out"
  return 1
}
installed_here=0
finish() {
  if [ "$installed_here" = 1 ]; then dpkg_waiting -r dobrana >/dev/null 2>&1 || true; fi
  tmux -L "$E2E_SOCKET" kill-server 2>/dev/null || true
  rm -rf "$E2E_DIR"
}
trap finish EXIT

# --- Built by the package target, named as Debian names packages.
version=$("$build/bin/dobrana" --version | sed -n 's/^dobrana (Dobrana) //p')
arch=$(dpkg --print-architecture)
deb="$build/dobrana_${version}_${arch}.deb"
rm -f "$deb"
cmake --build "$build" --target package >"$E2E_DIR/package.log" 2>&1 || fail "package target: $(tail -20 "$E2E_DIR/package.log")"
[ -f "$deb" ] || fail "no $deb: $(tail -5 "$E2E_DIR/package.log")"

# --- The files.
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' >"$E2E_DIR/files"
has() { grep -qxF -- "$1" "$E2E_DIR/files" || fail "the package lacks $1"; }
# Every program has its man pages: the pages name the programs that must be there.
programs=()
for page in "$source_dir"/doc/*.1; do programs+=("$(basename "$page" .1)"); done
[ "${#programs[@]}" -ge 5 ] || fail "man pages: ${programs[*]}"
for program in "${programs[@]}"; do
  has "/usr/bin/$program"
  has "/usr/share/man/man1/$program.1.gz"
  has "/usr/share/man/de/man1/$program.1.gz"
done
for f in DOBRANA.EXE EDITOR.EXE DRUCKEN.EXE INSTALL.EXE HANDBUCH.BAT SETUP.TXT VERWALTU.TXT APP2WORD.STR \
         ADR2WORD.STR EPSON8.DRV EPSON24.DRV EPSONBJ.DRV HP.DRV EPSON8.OVL EPSON24.OVL EPSONBJ.OVL HP.OVL \
         RESERV.APT RESBEST.APT RECHNUNG.APT DRUCKER.KNF; do
  has "/usr/share/dobrana/diskette/$f"
done
for f in README.md copyright changelog.gz; do has "/usr/share/doc/dobrana/$f"; done
! grep -E '^/usr/(local|lib/debug)|/CMakeFiles|\.1$' "$E2E_DIR/files" || fail "files that do not belong in the package"
# Nothing in /usr/bin that is no program of ours.
for f in $(grep '^/usr/bin/.' "$E2E_DIR/files"); do
  printf '%s\n' "${programs[@]}" | grep -qxF "$(basename "$f")" || fail "$f has no man page"
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libcairo2; do
  grep -q "$library (>=" <<<"$depends" || fail "Depends lacks $library as dpkg-shlibdeps gives it: $depends"
done

# --- lintian: errors fail, warnings are shown.
lintian --fail-on error "$deb" >"$E2E_DIR/lintian" 2>&1 || fail "lintian: $(cat "$E2E_DIR/lintian")"
grep -E '^[WE]: ' "$E2E_DIR/lintian" || true

# --- Installed: into this system as root (one test at a time: other builds may run this too),
# else unpacked into a throw-away root. A dobrana installed by someone else is left alone.
exec 9>/tmp/dobrana-package-test.lock
if [ "$(id -u)" = 0 ] && ! dpkg-query -W -f='${Status}' dobrana 2>/dev/null | grep -q "ok installed"; then
  flock -w 600 9 || fail "another package test holds the lock"
  dpkg_waiting -i "$deb" >"$E2E_DIR/dpkg.log" 2>&1 || fail "dpkg -i: $(cat "$E2E_DIR/dpkg.log")"
  installed_here=1
  usr=/usr
  dpkg -L dobrana >"$E2E_DIR/installed"
else
  dpkg -x "$deb" "$E2E_DIR/root"
  usr="$E2E_DIR/root/usr"
fi
[ "$("$usr/bin/dobrana-install" --version)" = "dobrana-install (Dobrana) $version" ] \
  || fail "dobrana-install --version: $("$usr/bin/dobrana-install" --version)"
if [ "$usr" = /usr ]; then
  for page in dobrana drucken; do
    LANG=C.UTF-8 MANWIDTH=80 man "$page" 2>/dev/null | grep -q "DESCRIPTION" || fail "man $page"
    LANG=C.UTF-8 LANGUAGE=de MANWIDTH=80 man -L de "$page" 2>/dev/null | grep -q "BESCHREIBUNG" || fail "man -L de $page"
  done
fi

# INSTALL from a directory that is no diskette: the installed diskette is the source.
home="$E2E_DIR/home"
mkdir -p "$home" "$E2E_DIR/elsewhere"
start_program "$E2E_DIR/elsewhere" env HOME="$home" "$usr/bin/dobrana-install"
wait_for "Auf welchen Laufwerk soll die Dobrana installiert werden ?"
keys c
wait_for "(maximal 50 Zeichen)"
keys 'Ferien' Enter
wait_for "Installation erfolgt nach:"
keys j
wait_for "Das Unterverzeichnis existiert nicht !"
keys j
wait_for "In der Dobrana wird der Name Ihres Hauses"
keys 'Haus Möwe' Enter
wait_for "Ihre Dobrana soll unter dem Namen"
keys j
wait_for "Geben Sie das Codewort ein"
keys 'Sommer' Enter
wait_for "Wiederholen Sie bitte"
keys 'Sommer' Enter
wait_for "Wieviele Appartements"
keys 3
wait_for "Durch die Dobrana sollen 3 Wohnungen betreut werden."
keys j
code=$(wait_exit)
[ "$code" = 0 ] || fail "INSTALL ended with $code"
house="$home/FERIEN"
cmp -s "$usr/bin/dobrana" "$house/DOBRANA.EXE" || fail "DOBRANA.EXE is not the installed program"
cmp -s "$usr/bin/drucken" "$house/DRUCKEN.EXE" || fail "DRUCKEN.EXE is not the installed program"
[ -x "$house/DOBRANA.EXE" ] && [ ! -L "$house/DOBRANA.EXE" ] || fail "DOBRANA.EXE is no program of the house's own"
for f in VERWALTU.TXT SETUP.TXT APP2WORD.STR DRUCKER.KNF HP.DRV HP.OVL; do
  cmp -s "$usr/share/dobrana/diskette/$f" "$house/$f" || fail "$f was not copied from the installed diskette"
done
# The sample invoice with the house name typed in its sender lines.
diff <("$usr/bin/dobrana-vorlage" zeigen "$usr/share/dobrana/diskette/RECHNUNG.APT" |
       sed 's/{Absender Haus: \[Haus\]}/{Absender Haus: Haus Möwe}/g') \
     <("$usr/bin/dobrana-vorlage" zeigen "$house/RECHNUNG.APT") || fail "RECHNUNG.APT was not copied from the installed diskette"
[ "$(stat -c %s "$house/DOBRANA.KNF")" = 107 ] || fail "no DOBRANA.KNF"

# DOBRANA in the new house.
next_session
start_program "$house" ./DOBRANA.EXE
wait_for "Willkommen in der"
screen | grep -qF "Haus Möwe" || fail "the house name is not greeted"
keys 'Sommer' Enter
wait_for "Kundenadressen (1)"
keys 0
wait_for "Wollen Sie die Dobrana wirklich verlassen (j/n) ?"
keys j
[ "$(wait_exit)" = 0 ] || fail "DOBRANA ended with $(cat "$E2E_DIR/exit-code")"
[ -e "$house/ADRESSEN.DAT" ] || fail "DOBRANA did not open the house's addresses"

# --- Removed: every file of the package goes, the house stays as it was.
if [ "$installed_here" = 1 ]; then
  (cd "$house" && find . -type f -print0 | sort -z | xargs -0 sha256sum) >"$E2E_DIR/house.before"
  dpkg_waiting -r dobrana >"$E2E_DIR/dpkg.log" 2>&1 || fail "dpkg -r: $(cat "$E2E_DIR/dpkg.log")"
  installed_here=0
  left=""
  while read -r path; do
    if [ -L "$path" ] || { [ -e "$path" ] && [ ! -d "$path" ]; }; then left+=" $path"; fi
  done <"$E2E_DIR/installed"
  [ -z "$left" ] || fail "dpkg -r left:$left"
  [ ! -e /usr/share/dobrana ] || fail "dpkg -r left /usr/share/dobrana"
  (cd "$house" && find . -type f -print0 | sort -z | xargs -0 sha256sum) >"$E2E_DIR/house.after"
  cmp -s "$E2E_DIR/house.before" "$E2E_DIR/house.after" || fail "the house changed: $(diff "$E2E_DIR/house.before" "$E2E_DIR/house.after")"
fi
echo "PASS"
