#!/usr/bin/env bash
# leaves_nothing.sh TARGET: runs a fuzz target with a /tmp and a /dev/shm of its own, kills it after
# a moment (as a crash, a timeout or the end of a long run would end it) and fails when anything
# of it stays in either. Skipped (77) where no mount namespace with its own tmpfs mounts can be made.
set -uo pipefail
target=$1
unshare -m bash -c 'mount --make-rprivate / && mount -t tmpfs none /tmp' 2>/dev/null ||
  { echo "no mount namespace with tmpfs mounts here"; exit 77; }
# The target is run through a descriptor opened before the mounts: the build tree itself may lie
# under /tmp, which the fresh tmpfs hides.
exec 3<"$target"
exec unshare -m bash -c '
  set -eu
  mount --make-rprivate /
  mount -t tmpfs none /tmp
  mount -t tmpfs none /dev/shm
  /proc/self/fd/3 -seed=1 -max_total_time=60 -timeout=5 >/dev/null 2>&1 &
  pid=$!
  sleep 2
  kill -KILL "$pid" 2>/dev/null || { wait "$pid" && code=0 || code=$?; echo "the target ended by itself ($code)"; exit 1; }
  wait "$pid" 2>/dev/null || true
  left=$(find /tmp /dev/shm -mindepth 1)
  [ -z "$left" ] || { echo "left behind:"; echo "$left"; exit 1; }
' leaves_nothing
