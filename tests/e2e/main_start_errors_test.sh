#!/usr/bin/env bash
# DOBRANA's start-up failures as a user meets them: the report after the terminal is back, the
# crash marker's question, and no terminal at all.
source "$(dirname "$0")/lib.sh"
data="$E2E_DIR/data"

restart() {
  next_session
  # A day before the demo's stays, so no reminder comes before the menu.
  start_program "$data" "$AT_TIME" '1997-03-05 10:00:00' "$DOBRANA_BIN/dobrana"
}

# No configuration: ERROR 1 on the restored terminal, exit code 1.
mkdir -p "$data"
restart
[ "$(wait_exit)" = 1 ] || fail "exit code $(cat "$E2E_DIR/exit-code"), expected 1"
wait_for "ERROR 1:  The configuration-file \"DOBRANA.KNF\" could not be found !"
wait_for "though, if this new installation is done in the old directory:"
wait_for "$(cd "$data" && pwd -P)."

# A run that stopped inside a critical section: the warning, and "c" goes on to the welcome.
"$AT_TIME" '1997-03-05 10:00:00' "$DOBRANA_BIN/dobrana-demo" "$data" >/dev/null
printf '\377' | dd of="$data/DOBRANA.KNF" bs=1 seek=66 conv=notrunc status=none
restart
wait_for "Press \"c\" to continue, any other key aborts the program."
screen | grep -qF "ERROR 3:  Possible severe inconsistency in the data files !" || fail "no ERROR 3 line"
keys c
wait_for "Willkommen in der"
keys Enter
wait_for "V E R W A L T U N G"
keys 0 j
[ "$(wait_exit)" = 0 ] || fail "exit code $(cat "$E2E_DIR/exit-code") after continuing"
[ "$(od -An -tu1 -j66 -N1 "$data/DOBRANA.KNF" | tr -d ' ')" = 0 ] || fail "the orderly end left the marker"

# Any other key ends the start with exit code 3.
printf '\377' | dd of="$data/DOBRANA.KNF" bs=1 seek=66 conv=notrunc status=none
restart
wait_for "Press \"c\" to continue"
keys C
[ "$(wait_exit)" = 3 ] || fail "exit code $(cat "$E2E_DIR/exit-code"), expected 3"

# Standard output that is no terminal: no usable video system.
rc=0
(cd "$data" && "$DOBRANA_BIN/dobrana" </dev/null >"$E2E_DIR/stdout" 2>&1) || rc=$?
[ "$rc" = 255 ] || fail "exit code $rc without a terminal, expected 255"
grep -qF "Grafik-Initialisierungs-Fehler !" "$E2E_DIR/stdout" || fail "no video message: $(cat "$E2E_DIR/stdout")"
echo PASS
