#!/usr/bin/env bash
# Runs one test within a deadline below ctest's, in folders of its own:
#
#   tests/scripts/lib/isolated.sh SECONDS COMMAND [ARGS...]
#
# XDG_CACHE_HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME and TMPDIR point into one fresh
# folder, removed afterwards with whatever the test left in it: the QML and shader caches, map
# tiles, GStreamer's registry, fontconfig's cache and dconf land there instead of the home
# folder, and so does a temporary folder the test did not remove. After SECONDS the test is
# ended (TERM, then KILL 10 s later) and the processes it still had running are listed. The exit
# status is the test's, or 124 when it ran out of time.
set -uo pipefail
limit=$1
shift
top=$(mktemp -d "${TMPDIR:-/tmp}/veyrol-test.XXXXXX") || exit 1
trap 'rm -rf "$top"' EXIT
# Passable by another user (a test may run the app as nobody from a folder of its own), not
# listable.
chmod 711 "$top"
mkdir -m 711 "$top/tmp"
mkdir -m 700 "$top/cache" "$top/config" "$top/data" "$top/state"
export XDG_CACHE_HOME=$top/cache XDG_CONFIG_HOME=$top/config XDG_DATA_HOME=$top/data XDG_STATE_HOME=$top/state
export TMPDIR=$top/tmp
# Python's byte code would land beside the helper modules in the source tree.
export PYTHONDONTWRITEBYTECODE=1
# A process group of its own, so that everything the test started can be listed and ended.
setsid "$@" &
test_pid=$!
trap 'kill -TERM -- -"$test_pid" 2>/dev/null' INT TERM
sleep "$limit" &
timer=$!
wait -n "$test_pid" "$timer"
if kill -0 "$test_pid" 2>/dev/null; then
  echo "isolated.sh: gave up after $limit s; still running:" >&2
  ps -o pid,etime,time,args -g "$test_pid" >&2 || true
  kill -TERM -- -"$test_pid" 2>/dev/null
  grace=$((SECONDS + 10))
  while kill -0 "$test_pid" 2>/dev/null && ((SECONDS < grace)); do sleep 0.1; done
  kill -KILL -- -"$test_pid" 2>/dev/null
  wait "$test_pid" 2>/dev/null
  exit 124
fi
kill "$timer" 2>/dev/null
wait "$timer" 2>/dev/null
wait "$test_pid"
