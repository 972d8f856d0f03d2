#!/usr/bin/env bash
# Waits of any size end: on Home, on the Control screen with its ticking clock, and on Settings
# with its native field; the clock then shows the right time of day. The test's timeout is the
# check that they end.
set -euo pipefail
veyrol=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for screen in 1 2 3; do
  out=$(printf 'wait 1750\ntab %s\nwait 250\nwait 1e11\nwait 1e300\ntab 1\nwait 250\ntab 2\nwait 250\ndump\nquit\n' "$screen" |
    timeout 60 "$veyrol" --headless --data-dir "$work/$screen" --clock 10:00:00) || { echo "tab $screen: the wait did not end"; exit 1; }
  grep -q '^@error' <<<"$out" && { echo "tab $screen: $out"; exit 1; }
done

# 1e11 ms from 10:00:02 is 19:46:42 on the clock.
out=$(printf 'wait 1750\ntab 2\nwait 250\nwait 1e11\ndump\nquit\n' | timeout 60 "$veyrol" --headless --data-dir "$work/c" --clock 10:00:00)
clock=$(grep -m1 -A2 -x 'text "[0-9][0-9]:"' <<<"$out" | head -3 | tr -d '\n')
[[ $clock == 'text "19:"text "46:"text "42"' ]] || { echo "the clock reads $clock"; exit 1; }

# A wait that would take the clock past its end is refused, however often it is asked for, and
# the run goes on (a clock at infinity never reached its target: the driver spun for ever).
out=$(printf 'wait 1750\nwait 1e308\nwait 1e308\nwait 1e306\nwait 1e306\ntab 2\nwait 250\nquit\n' |
  timeout 60 "$veyrol" --headless --data-dir "$work/end" --clock 10:00:00) && status=0 || status=$?
[ "$status" = 1 ] || { echo "the huge waits ended with status $status (124: they hung)"; exit 1; }
errors=$(grep '^@error' <<<"$out")
expected='@error "wait 1e308 would run the clock past its end (1e306 ms)"
@error "wait 1e308 would run the clock past its end (1e306 ms)"
@error "wait 1e306 would run the clock past its end (1e306 ms)"'
[ "$errors" = "$expected" ] || { echo "the refusals read:"; printf '%s\n' "$errors"; exit 1; }
grep -qx '@scene "control"' <<<"$out" || { echo "the run did not go on after the refusals"; exit 1; }
