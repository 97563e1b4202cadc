#!/usr/bin/env bash
# A full disk at the end of a DOBRANA run with an unsaved change: the program asks, the user frees
# space and answers Return, and the change is in the file. The data directory is a small tmpfs,
# so the test needs the right to mount one (root); without it the test is skipped.
source "$(dirname "$0")/lib.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
disk="$E2E_DIR/disk"
mkdir -p "$disk"
if ! mount -t tmpfs -o size=2m tmpfs "$disk" 2>/dev/null; then
  echo "SKIP: cannot mount a tmpfs here (not root?), no full disk to test with"
  exit 77
fi
trap 'tmux -L "$E2E_SOCKET" kill-server 2>/dev/null || true; umount "$disk" 2>/dev/null || umount -l "$disk"; rm -rf "$E2E_DIR"' EXIT
data="$disk/data"
"$AT_TIME" '1997-03-05 10:00:00' "$DOBRANA_BIN/dobrana-demo" "$data" >/dev/null || fail "dobrana-demo failed"
marker() { od -An -tu1 -j66 -N1 "$data/DOBRANA.KNF" | tr -d ' '; }
byte() { od -An -tu1 -j $(($2 * 78 + $3)) -N1 "$1" | tr -d ' '; }
before=$(md5sum < "$data/LISTE.DAT")

start_program "$data" "$AT_TIME" '1997-03-05 10:00:00' "$DOBRANA_BIN/dobrana"
wait_for "Willkommen in der"
keys Enter
wait_for "V E R W A L T U N G"
keys 2
wait_for "Die Übersicht für Appartement Nr. 1:"
keys Tab Tab Tab 7  # the P column of the first stay; no demo stay has a 7 there
wait_for "│7│"
keys Escape
# The demo house asks for letters when a changed row is left.
wait_for "Sollen für diesen Gast Reservierung o.ä. gedruckt werden (j/n) ?"
keys n
wait_for "V E R W A L T U N G"
# Nothing is left on the disk for the new list.
dd if=/dev/zero of="$disk/filler" bs=4k 2>/dev/null || true
keys 0 j
wait_for "Die Reservierungsdaten konnten nicht gespeichert werden !"
screen | grep -qF "Fehler 101 beim Schreiben von" || fail "no error code in the window"
[ "$(md5sum < "$data/LISTE.DAT")" = "$before" ] || fail "the old list changed"
[ "$(marker)" = 255 ] || fail "the save runs inside the crash marker"
# Return again while the disk is still full: the window comes back.
keys Enter
sleep 0.3
wait_for "Die Reservierungsdaten konnten nicht gespeichert werden !"
rm "$disk/filler"
keys Enter
[ "$(wait_exit)" = 0 ] || fail "exit code $(cat "$E2E_DIR/exit-code")"
found=0
for n in 0 1 2 3 4; do [ "$(byte "$data/LISTE.DAT" "$n" 52)" = 55 ] && found=1; done
[ "$found" = 1 ] || fail "the changed P is not in LISTE.DAT"
[ "$(marker)" = 0 ] || fail "the crash marker is set although the files are whole"
for left in "$data"/LISTE.DAT.NEW*; do
  [ ! -e "$left" ] || fail "the half-written new list was left behind: $left"
done
echo PASS
