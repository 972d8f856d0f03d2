#!/usr/bin/env bash
# The focus ring as the window draws it, under Xvfb with no window manager (nothing else makes
# the window repaint): real Tab and Shift+Tab keys (xdotool) after an idle pause, each followed
# by a screenshot of the screen. The ring shows around the first stop; moved to the tab bar (one
# stop, on Home's tab), it
# is gone from there, and it shows whole around the tab, its bottom edge too, at the window's
# bottom edge.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/window_probe.sh"
veyrol=$1
here=$(cd "$(dirname "$0")" && pwd)
need_tools Xvfb xdotool import convert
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
fail() { echo "$1"; echo "--- transcript:"; grep -v '^text\|^image' "$WORK/out"; echo "--- stderr:"; tail -n 20 "$WORK/err"; kill "$app" 2>/dev/null || true; exit 1; }
focuses() { grep -c '^focus ' "$WORK/out" || true; }
waitfocus() {  # waitfocus N: the Nth dump has named the focus, so the key before it is handled (60 s at most)
  local deadline=$((SECONDS + 60))
  until [ "$(focuses)" -ge "$1" ]; do
    ((SECONDS < deadline)) || fail "no focus line $1 within 60 s"
    kill -0 "$app" 2>/dev/null || fail "the app ended early"
    sleep 0.05
  done
}
printf '%s\n' 'until "@scene \"menu\"" 60000' 'dump' >&7
deadline=$((SECONDS + 90))
until grep -q '^text ".*About"$' "$WORK/out"; do
  ((SECONDS < deadline)) || fail "the Home screen was not dumped within 90 s"
  kill -0 "$app" 2>/dev/null || fail "the app ended early"
  sleep 0.05
done
win=$(xdotool search --name '^Veyrol$' | head -n1)
[ -n "$win" ] || fail "no window"
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove --window "$win" 160 30
# ring_pixels NAME GEOMETRY: the ring's blue pixels within GEOMETRY of the window (WxH+X+Y).
ring_pixels() {
  convert "$WORK/$1.png" -crop "$2" +repage -fill black +opaque 'rgb(13,51,140)' -fill white -opaque 'rgb(13,51,140)' \
    -format '%[fx:round(mean*w*h)]' info:
}
# step KEY N: after an idle pause, KEY; the Nth focus line says it is handled.
step() {
  sleep 0.6
  xdotool key "$1"
  printf '%s\n' 'wait 100' 'dump' >&7
  waitfocus "$2"
}
# shows NAME TEST: screenshots of the window until TEST (arithmetic on upper, left, bottom: the
# ring's pixels in the upper half and on the second-last row) holds, for up to 60 s of real time
# (a screenshot and its two counts take seconds on a busy machine).
shows() {
  local deadline=$((SECONDS + 60)) shots=0
  while :; do
    import -window root -crop "320x568+$X+$Y" +repage "$WORK/$1.png"
    upper=$(ring_pixels "$1" 320x300+0+0)
    bottom=$(ring_pixels "$1" 320x1+0+566)
    shots=$((shots + 1))
    (($2)) && return 0
    ((SECONDS < deadline)) || fail "$1: never $2 in $shots screenshots over 60 s (last: upper $upper, bottom $bottom)"
    sleep 0.1
  done
}
step Tab 1
grep -q '^focus button "Control"$' "$WORK/out" || fail "Tab did not reach the Control row: $(grep '^focus' "$WORK/out")"
shows first 'upper > 100'
step shift+Tab 2
grep -q '^focus tab "Home"$' "$WORK/out" || fail "Shift+Tab did not reach the tab bar: $(grep '^focus' "$WORK/out")"
# Gone from the first stop, and whole around the tab: its bottom edge runs along the row.
shows tabbar 'upper == 0 && bottom > 30'
printf 'quit\n' >&7
exec 7>&-
wait "$app" || fail "the app ended with status $?"
echo "window_focus_ring: drawn where the focus went, gone where it was, whole at the bottom edge"
INNER
VEYROL="$veyrol" WORK="$work" XDG_RUNTIME_DIR="$work/runtime" \
  bash "$here/../../tools/with-xvfb.sh" "-screen 0 800x1200x24" bash "$work/inner.sh"
