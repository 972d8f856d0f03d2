#!/usr/bin/env bash
# Without --scale the window opens as large as fits: on a phone's screen with no window manager
# (720x1440, and 660x1200) the largest whole or half scale the free area holds is 2, a window of
# 640x1136 pixels; on a 1280x800 screen, 1.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/window_probe.sh"
veyrol=$1
here=$(cd "$(dirname "$0")" && pwd)
need_tools Xvfb xwininfo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
need_window "$veyrol" "$work/runtime"
cat >"$work/inner.sh" <<'INNER'
set -euo pipefail
"$VEYROL" --data-dir "$WORK/data" >"$WORK/app.log" 2>&1 &
app=$!
fail() { echo "$1"; echo "--- the app said:"; tail -n 20 "$WORK/app.log"; kill "$app" 2>/dev/null || true; exit 1; }
# The window is mapped once the first frame is out; 20 s for a loaded machine.
deadline=$((SECONDS + 20)) win=""
while ((SECONDS < deadline)); do
  win=$(xwininfo -root -tree | grep '"Veyrol"' | grep -v ' 1x1+' | awk '{ print $1 }' | head -n1 || true)
  [ -n "$win" ] && break
  kill -0 "$app" 2>/dev/null || fail "the app ended early"
  sleep 0.05
done
[ -n "$win" ] || fail "no window within 20 s"
size=$(xwininfo -id "$win" | sed -n 's/ *Width: //p;s/ *Height: //p' | paste -sd x)
kill "$app"
wait "$app" 2>/dev/null || true
echo "$size"
INNER
for row in "720x1440 640x1136" "660x1200 640x1136" "1280x800 320x568"; do
  read -r screen expected <<<"$row"
  got=$(VEYROL="$veyrol" WORK="$work" XDG_RUNTIME_DIR="$work/runtime" \
    bash "$here/../../tools/with-xvfb.sh" "-screen 0 ${screen}x24" bash "$work/inner.sh")
  [ "$got" = "$expected" ] || { echo "on a ${screen} screen the window is $got, not $expected"; exit 1; }
  rm -rf "$work/data"
done
echo "window_open_size: 640x1136 on 720x1440 and 660x1200, 320x568 on 1280x800"
