#!/usr/bin/env bash
# Real X key events (xdotool, through XTest) on the window, under Xvfb, with no window manager
# and under one (matchbox-window-manager): after an idle pause the first Escape on Home asks
# "Exit Veyrol ?" and the question stays; the second Escape closes it as Cancel (the app runs on
# and a tab answers). An Escape held down for a second asks once and the question stays,
# whatever repeats the X server sends meanwhile. Tab reaches the Settings number field, typed
# keys edit it and Tab out of it stores the number.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/window_probe.sh"
veyrol=$1
here=$(cd "$(dirname "$0")" && pwd)
need_tools Xvfb xdotool
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
need_window "$veyrol" "$work/runtime"

cat >"$work/case.sh" <<'CASE'
# case.sh NAME PRESS: PRESS is the xdotool command line of one press of Escape
set -euo pipefail
name=$1 press=$2
dir="$WORK/$name"
mkdir -p "$dir"
mkfifo "$dir/in"
"$VEYROL" --script --scale 1 --data-dir "$dir/data" <"$dir/in" >"$dir/out" 2>"$dir/err" &
app=$!
exec 7>"$dir/in"
fail() { echo "$name: $1"; echo "--- transcript:"; cat "$dir/out"; echo "--- stderr:"; tail -n 20 "$dir/err"; kill "$app" 2>/dev/null || true; exit 1; }
dumps() { grep -c '^text ".*About"$' "$dir/out" || true; }
waitdump() {  # waitdump N: the Nth dump is written, so the commands before it are done
  _until=$((SECONDS + 60)); while ((SECONDS < _until)); do
    [ "$(dumps)" -ge "$1" ] && return 0
    kill -0 "$app" 2>/dev/null || fail "the app ended early"
    sleep 0.05
  done
  fail "no dump $1"
}
printf '%s\n' 'until "@scene \"menu\""' 'dump' >&7
waitdump 1
win=$(xdotool search --name '^Veyrol$' | head -n1)
[ -n "$win" ] || fail "no window"
# Without a window manager the keyboard follows the pointer; with one, the window has it.
xdotool mousemove --window "$win" 160 30
# The idle pause: the window sleeps while the driver waits for its next line. The key is
# handled once the driver's next command lets the event loop run.
sleep 0.6
eval "$press"
printf '%s\n' 'wait 300' 'dump' >&7
waitdump 2
[ "$(grep -c '^@alert title="Exit Veyrol ?"' "$dir/out")" = 1 ] || fail "the first Escape did not ask once"
# Still open: a tab under it takes no click.
printf '%s\n' 'tab 2' 'wait 300' 'dump' >&7
waitdump 3
grep -q '^@tab 2$' "$dir/out" && fail "the question did not stay open"
sleep 0.6
xdotool key Escape
printf '%s\n' 'wait 300' 'tab 6' 'until "@scene \"help\""' 'quit' >&7
exec 7>&-
status=0
wait "$app" || status=$?
[ "$status" = 0 ] || fail "the app ended with status $status"
grep -q '^@scene "help"$' "$dir/out" || fail "after the second Escape the About tab did not open"
[ "$(grep -c '^@alert' "$dir/out")" = 1 ] || fail "more than one question"
echo "$name: one question, closed by the second Escape"
CASE

# The Settings number field by real keys: Tab until the field has the focus, type a number
# into the window's field, Tab out; the number is stored.
cat >"$work/field.sh" <<'FIELD'
set -euo pipefail
name=$1
dir="$WORK/$name"
mkdir -p "$dir"
mkfifo "$dir/in"
"$VEYROL" --script --scale 1 --data-dir "$dir/data" <"$dir/in" >"$dir/out" 2>"$dir/err" &
app=$!
exec 7>"$dir/in"
fail() { echo "$name: $1"; echo "--- transcript:"; grep -v '^text\|^image' "$dir/out"; echo "--- stderr:"; tail -n 20 "$dir/err"; kill "$app" 2>/dev/null || true; exit 1; }
focuses() { grep -c '^focus ' "$dir/out" || true; }
printf '%s\n' 'until "@scene \"menu\""' 'tab 3' 'until "@scene \"mySettings\""' 'key backtab' 'dump' >&7
_until=$((SECONDS + 60)); while ((SECONDS < _until)); do [ "$(focuses)" -ge 1 ] && break; kill -0 "$app" 2>/dev/null || fail "the app ended early"; sleep 0.05; done
win=$(xdotool search --name '^Veyrol$' | head -n1)
[ -n "$win" ] || fail "no window"
xdotool mousemove --window "$win" 160 30
n=1
while ! grep '^focus ' "$dir/out" | tail -n 1 | grep -qx 'focus field "numberField"'; do
  ((n < 40)) || fail "Tab never reached the number field: $(grep '^focus ' "$dir/out" | tail -n 1)"
  xdotool key Tab
  n=$((n + 1))
  printf '%s\n' 'wait 50' 'dump' >&7
  _until=$((SECONDS + 60)); while ((SECONDS < _until)); do [ "$(focuses)" -ge "$n" ] && break; kill -0 "$app" 2>/dev/null || fail "the app ended early"; sleep 0.05; done
done
printf '%s\n' 'wait 2000' >&7
xdotool type --delay 20 '+49 170 3'
xdotool key Tab
printf '%s\n' 'wait 300' 'dump' 'quit' >&7
exec 7>&-
wait "$app" || fail "the app ended with status $?"
grep -qF '"+49 170 3"' "$dir/data/settings.json" || fail "the number was not stored: $(cat "$dir/data/settings.json")"
grep '^focus ' "$dir/out" | tail -n 1 | grep -qvx 'focus field "numberField"' || fail "Tab did not leave the field"
echo "$name: the number field reached, typed into and left by Tab"
FIELD

cat >"$work/inner.sh" <<'INNER'
set -euo pipefail
run() { bash "$WORK/case.sh" "$@"; }
run "$1-tap" 'xdotool key Escape'
run "$1-held" "printf 'wait 1600\\n' >&7; xdotool keydown Escape; sleep 1; xdotool keyup Escape"
bash "$WORK/field.sh" "$1-field"
INNER

export VEYROL="$veyrol" WORK="$work" XDG_RUNTIME_DIR="$work/runtime"
bash "$here/../../tools/with-xvfb.sh" "-screen 0 800x1200x24" bash "$work/inner.sh" no-wm

if ! command -v matchbox-window-manager >/dev/null; then
  echo "skipped under a window manager: matchbox-window-manager is missing"
  exit 0
fi
cat >"$work/wm.sh" <<'WM'
set -euo pipefail
matchbox-window-manager -use_titlebar no >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true' EXIT
bash "$WORK/inner.sh" wm
WM
bash "$here/../../tools/with-xvfb.sh" "-screen 0 800x1200x24" bash "$work/wm.sh"
