#!/usr/bin/env bash
# Runs a test program as an unprivileged user, for the cases that permission bits decide and
# that root would pass through. Exit status 77 (skipped) when that cannot be done here.
#   run-unprivileged.sh PROGRAM GTEST_FILTER
set -euo pipefail
program="$1"
filter="$2"
if [ "$(id -u)" != 0 ]; then
  exec "$program" --gtest_filter="$filter"
fi
command -v setpriv >/dev/null || { echo "setpriv is missing"; exit 77; }
nobody=65534
as_nobody=(setpriv --reuid="$nobody" --regid="$nobody" --clear-groups)
# The program must be reachable by that user (not under a private home, for one).
if ! "${as_nobody[@]}" test -x "$program"; then
  echo "user $nobody cannot run $program here"
  exit 77
fi
work=$(mktemp -d)
chown "$nobody:$nobody" "$work"
trap 'rm -rf "$work"' EXIT
status=0
TMPDIR="$work" HOME="$work" "${as_nobody[@]}" "$program" --gtest_filter="$filter" >"$work/out" 2>&1 || status=$?
cat "$work/out"
# The cases must have run, not skipped themselves.
if [ "$status" = 0 ] && grep -q '^\[  SKIPPED \]' "$work/out"; then exit 1; fi
exit "$status"
