#!/usr/bin/env bash
# A real click on a tab after the window sat idle still fades for its 250 ms: the window's
# frame clock sleeps while nothing moves, and the app's time must not stand still with it.
# Under Xvfb, the Home screen sits idle while the script driver waits for its next line; an X
# click (xdotool) on the Data tab arrives meanwhile. Measured on the app's own clock (`clock`),
# not by how fast this script answers: the click's @tab line is stamped after the idle pause
# (the clock went on while nothing moved), and the Data screen comes fully on display 250 ms of
# the app's time after it (the fade ran, rather than ending at its first frame).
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
fail() { echo "$1"; echo "--- transcript:"; cat "$WORK/out"; echo "--- stderr:"; cat "$WORK/err"; kill "$app" 2>/dev/null || true; exit 1; }
waitfor() {  # waitfor PATTERN: the transcript's line that the last command is done
  _until=$((SECONDS + 60)); while ((SECONDS < _until)); do
    grep -q -- "$1" "$WORK/out" && return 0
    kill -0 "$app" 2>/dev/null || fail "the app ended early"
    sleep 0.05
  done
  fail "no line $1"
}
printf 'wait 1800\ndump\nclock\n' >&7
waitfor '^clock '
before=$(sed -n 's/^clock //p' "$WORK/out" | tail -n 1)
win=$(xdotool search --name '^Veyrol$' | head -n1)
[ -n "$win" ] || fail "no window"
# The idle pause: the app does nothing while the driver waits for its next line.
sleep 0.6
# The Data tab's centre: tab 5 of 6 across 320 units, 25 units above the bottom of 568.
xdotool mousemove --window "$win" 240 543 click 1
printf '%s\n' 'until "@scene \"database\"" 60000' 'clock "@tab 5"' 'clock "@scene \"database\""' 'quit' >&7
exec 7>&-
wait "$app" || fail "the app ended with status $?"
grep -q '^@tab 5$' "$WORK/out" || fail "the click reached no tab"
grep -q '^@scene "database"$' "$WORK/out" || fail "the Data screen never came fully on display"
read -r tab shown < <(sed -n 's/^clock //p' "$WORK/out" | tail -n 2 | paste -sd ' ')
echo "app clock: idle from $before ms, tab at $tab ms, Data on display at $shown ms"
awk -v b="$before" -v t="$tab" 'BEGIN { exit !(t - b >= 600) }' ||
  fail "the app's clock stood still while it sat idle: the click came at $tab ms, 600 ms or more after $before ms"
awk -v t="$tab" -v s="$shown" 'BEGIN { exit !(s - t >= 250) }' ||
  fail "the fade did not run: the Data screen was on display $(awk -v t="$tab" -v s="$shown" 'BEGIN { print s - t }') ms after the click"
echo "window_fade_after_idle: the fade ran after an idle pause"
INNER
VEYROL="$veyrol" WORK="$work" XDG_RUNTIME_DIR="$work/runtime" \
  bash "$here/../../tools/with-xvfb.sh" "-screen 0 800x1200x24" bash "$work/inner.sh"
