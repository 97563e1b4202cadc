#!/usr/bin/env bash
# The terminal closed (the tmux session killed) after an unsaved change, back at the main menu:
# DOBRANA saves the change with no terminal left to draw on, leaves no crash marker, and ends as a
# hang-up ends a program.
source "$(dirname "$0")/lib.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
data="$E2E_DIR/data"
"$AT_TIME" '1997-03-05 10:00:00' "$DOBRANA_BIN/dobrana-demo" "$data" >/dev/null || fail "dobrana-demo failed"
marker() { od -An -tu1 -j66 -N1 "$data/DOBRANA.KNF" | tr -d ' '; }
# p_columns: the P byte (52) of every stay in LISTE.DAT.
p_columns() {
  local n
  for ((n = 0; n < $(stat -c %s "$data/LISTE.DAT") / 78; n++)); do
    od -An -tu1 -j $((n * 78 + 52)) -N1 "$data/LISTE.DAT" | tr -d ' '
  done
}
# The exit status is noted by a shell that outlives the terminal (it ignores the hang-up; the
# program sets its own handling).
cat > "$E2E_DIR/run.sh" <<SH
#!/bin/sh
trap '' HUP
"\$@"
echo \$? > "$E2E_DIR/closed-code"
SH

for round in 1 2 3; do
  next_session
  rm -f "$E2E_DIR/closed-code"
  start_program "$data" sh "$E2E_DIR/run.sh" "$AT_TIME" '1997-03-05 10:00:00' "$DOBRANA_BIN/dobrana"
  wait_for "Willkommen in der"
  keys Enter  # the public set
  wait_for "V E R W A L T U N G"
  keys 2
  wait_for "Die Übersicht für Appartement Nr. 1:"
  digit=$((6 + round))  # no demo stay has 7, 8 or 9 in the P column
  keys Tab Tab Tab "$digit"
  wait_for "│$digit│"
  keys Escape
  wait_for "Sollen für diesen Gast Reservierung o.ä. gedruckt werden (j/n) ?"
  keys n
  wait_for "V E R W A L T U N G"
  tmux -L "$E2E_SOCKET" kill-session -t e2e
  for ((i = 0; i < 600; i++)); do [ -s "$E2E_DIR/closed-code" ] && break; sleep 0.05; done
  [ -s "$E2E_DIR/closed-code" ] || fail "round $round: DOBRANA did not end"
  [ "$(cat "$E2E_DIR/closed-code")" = 129 ] || fail "round $round: exit status $(cat "$E2E_DIR/closed-code"), not 129"
  [ "$(marker)" = 0 ] || fail "round $round: the crash marker is set"
  grep -qx $((48 + digit)) <<<"$(p_columns)" || fail "round $round: the change is not in LISTE.DAT"
done
echo PASS
