#!/usr/bin/env bash
# The real window on a virtual 1280x800 X display: it carries the app's icon (_NET_WM_ICON) and
# its class; asked for --scale 2 (640x1136) it opens no larger than the screen, keeping the
# phone's proportions; its minimum size is set; a close request ends the process.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/window_probe.sh"
veyrol=$1
here=$(cd "$(dirname "$0")" && pwd)
need_tools Xvfb xprop xwininfo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
need_window "$veyrol" "$work/runtime"
cat >"$work/inner.sh" <<'INNER'
set -euo pipefail
"$VEYROL" --data-dir "$WORK/data" --scale 2 >"$WORK/app.log" 2>&1 &
app=$!
win=""
_until=$((SECONDS + 60)); while ((SECONDS < _until)); do
  win=$(xwininfo -root -tree | grep '"Veyrol"' | grep -v ' 1x1+' | awk '{ print $1 }' | head -n1 || true)
  [ -n "$win" ] && break
  sleep 0.05
done
[ -n "$win" ] || { echo "no window; the app said:"; tail -n 20 "$WORK/app.log"; exit 1; }
fail() { echo "$1"; kill "$app" 2>/dev/null || true; exit 1; }
# The icon comes once the first frame is out.
icon=""
_until=$((SECONDS + 60)); while ((SECONDS < _until)); do
  icon=$(xprop -id "$win" _NET_WM_ICON 2>/dev/null | grep -a 'Icon (' || true)
  grep -q 'Icon (144 x 144)' <<<"$icon" && break
  sleep 0.05
done
grep -q 'Icon (48 x 48)' <<<"$icon" || fail "no 48x48 icon in _NET_WM_ICON"
grep -q 'Icon (144 x 144)' <<<"$icon" || fail "no 144x144 icon in _NET_WM_ICON"
xprop -id "$win" WM_CLASS | grep -q '"veyrol", "Veyrol"' || fail "WM_CLASS: $(xprop -id "$win" WM_CLASS)"
width=$(xwininfo -id "$win" | sed -n 's/ *Width: //p')
height=$(xwininfo -id "$win" | sed -n 's/ *Height: //p')
((width <= 1280 && height <= 800)) || fail "the window is ${width}x${height} on a 1280x800 screen"
((height > 568)) || fail "the window is ${width}x${height}: smaller than it need be"
# 320 x 568 content units at one scale.
(( (width * 568 - height * 320) ** 2 <= (568 * 2) ** 2 )) || fail "${width}x${height} is not 320:568"
hints=$(xprop -id "$win" WM_NORMAL_HINTS)
grep -q 'program specified minimum size' <<<"$hints" || fail "no minimum size: $hints"
"$HERE/../../tools/x11-close-window.py" "$win" >/dev/null
_until=$((SECONDS + 60)); while ((SECONDS < _until)); do kill -0 "$app" 2>/dev/null || break; sleep 0.02; done
kill -0 "$app" 2>/dev/null && fail "still running 60 s after the close"
wait "$app" || fail "ended with status $?"
echo "window ${width}x${height}, icon set, minimum size set, closed"
INNER
VEYROL="$veyrol" WORK="$work" HERE="$here" XDG_RUNTIME_DIR="$work/runtime" \
  bash "$here/../../tools/with-xvfb.sh" "-screen 0 1280x800x24" bash "$work/inner.sh"
