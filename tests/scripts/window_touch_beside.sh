#!/usr/bin/env bash
# Real clicks just beside the small controls reach them, in the window. Under Xvfb at scale 1,
# each after an idle pause: 3 units above Home's first info button (30 x 30) opens its alert,
# 3 units below a level segment (32 high) chooses it, 3 units below R1 (31 high) flips it,
# 4 units above Map's SoS button (32 x 32) presses it, and between Data's two arrows (25 x 25,
# 7 units apart) the nearer arrow moves the editing panel, the other one not.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/window_probe.sh"
veyrol=$1
here=$(cd "$(dirname "$0")" && pwd)
need_tools Xvfb xdotool
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
need_window "$veyrol" "$work/runtime"

cat >"$work/inner.sh" <<'INNER'
set -euo pipefail
mkfifo "$WORK/in"
"$VEYROL" --script --scale 1 --data-dir "$WORK/data" <"$WORK/in" >"$WORK/out" 2>"$WORK/err" &
app=$!
exec 7>"$WORK/in"
fail() { echo "$1"; echo "--- transcript:"; cat "$WORK/out"; echo "--- stderr:"; tail -n 30 "$WORK/err"; kill "$app" 2>/dev/null || true; exit 1; }
# count PATTERN: how many transcript lines match.
count() { grep -c -- "$1" "$WORK/out" || true; }
# waitfor PATTERN [N]: until the transcript has N (default 1) lines matching, within 60 s.
waitfor() {
  local want=${2:-1} until=$((SECONDS + 60))
  while ((SECONDS < until)); do
    (($(count "$1") >= want)) && return 0
    kill -0 "$app" 2>/dev/null || fail "the app ended early"
    sleep 0.05
  done
  fail "no line $1 (wanted $want)"
}
# click X Y: a real click at a point in units of the window, after the window sat idle.
click() {
  sleep 0.6
  xdotool mousemove --window "$win" "$1" "$2" click 1
}
clocks=0
# settle: until the driver has answered every line so far.
settle() {
  printf 'clock\n' >&7
  waitfor '^clock ' "$((++clocks))"
}
# screen N NAME: shows tab N and waits until its screen is fully on display.
screen() {
  printf 'tab %s\nuntil "@scene \\"%s\\"" 30000\nwait 400\n' "$1" "$2" >&7
  settle
}
# beside X Y TEXT: a click at the point, then the line the control prints when it acts.
beside() {
  click "$1" "$2"
  printf 'until "%s" 30000\n' "${3//\"/\\\"}" >&7
  settle
  grep -qF -- "$3" "$WORK/out" || fail "the click at $1, $2 did not reach its control: no line $3"
}
# answer: closes the compose sheet the press opened.
answer() {
  printf 'alert "Cancel"\nuntil "@sheet closed" 30000\n' >&7
  settle
}
printf 'wait 1800\n' >&7
settle
win=$(xdotool search --name '^Veyrol$' | head -n1)
[ -n "$win" ] || fail "no window"

# Home: 3 units above the first info button.
beside 290 122 '@alert title="Control Info"'
printf 'alert "Cancel"\n' >&7
# Control: 3 units below the level segment "Lvl 1", then 2.5 below R1.
screen 2 control
beside 125 170 'Parking Level Stored = 1'
answer
beside 38 246 'Sending SMS r1on'
answer
# Map: 4 units above SoS.
screen 4 mapscene
beside 272 130 'Inside buttonSoSRelease'
answer
# Data: between the arrows, 1.7 units from "down" and 5.3 from "up": the panel moves down, once.
screen 5 database
printf 'dump\n' >&7
settle
click 279 227
printf 'wait 400\ndump\n' >&7
settle
moved=$(grep '^field keyField ' "$WORK/out" | sed -n 's/.* y=\([0-9.]*\) .*/\1/p' | paste -sd ' ')
# Down moves the panel 100 units; both arrows pressed would leave it where it was.
[ "$moved" = "244 344" ] || fail "the editing panel's field went from y 244 to 344 by the nearer arrow only; it was at: $moved"
printf 'quit\n' >&7
exec 7>&-
wait "$app" || fail "the app ended with status $?"
echo "window_touch_beside: every click beside a control reached it"
INNER
VEYROL="$veyrol" WORK="$work" XDG_RUNTIME_DIR="$work/runtime" \
  bash "$here/../../tools/with-xvfb.sh" "-screen 0 800x1200x24" bash "$work/inner.sh"
