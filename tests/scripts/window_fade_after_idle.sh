#!/usr/bin/env bash
# A real click on a tab after the window sat idle still fades for its 250 ms: the window's
# frame clock sleeps while nothing moves, and the app's time must not stand still with it.
# Under Xvfb, the Home screen sits idle while the script driver waits for its next line; an X
# click (xdotool) on the Data tab arrives meanwhile. The next commands look at once and then
# after the fade: at once the fade is under way, so the Data screen's native fields (made when
# it has ended) are not there yet; 500 ms later they are.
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
  for _ in $(seq 400); do
    grep -q -- "$1" "$WORK/out" && return 0
    kill -0 "$app" 2>/dev/null || fail "the app ended early"
    sleep 0.05
  done
  fail "no line $1"
}
printf 'wait 1800\ndump\n' >&7
waitfor '^text ".*About"$'
win=$(xdotool search --name '^Veyrol$' | head -n1)
[ -n "$win" ] || fail "no window"
# The idle pause: the app does nothing while the driver waits for its next line.
sleep 0.6
# The Data tab's centre: tab 5 of 6 across 320 units, 25 units above the bottom of 568.
xdotool mousemove --window "$win" 240 543 click 1
printf 'wait 0\ndump\nwait 500\ndump\nquit\n' >&7
exec 7>&-
wait "$app" || fail "the app ended with status $?"
after=$(sed -n '/^@tab 5$/,$p' "$WORK/out")
[ -n "$after" ] || fail "the click reached no tab"
fields=$(grep -c '^field valueBox ' <<<"$after" || true)
grep -q '^@scene "database"$' <<<"$after" || fail "the Data screen never came fully on display"
[ "$fields" = 1 ] || fail "the value box was there at once after the click ($fields dumps list it): the fade did not run"
echo "window_fade_after_idle: the fade ran after an idle pause"
INNER
VEYROL="$veyrol" WORK="$work" XDG_RUNTIME_DIR="$work/runtime" \
  bash "$here/../../tools/with-xvfb.sh" "-screen 0 800x1200x24" bash "$work/inner.sh"
