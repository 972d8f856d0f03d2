#!/usr/bin/env bash
# A desktop compositor keeps the window's title bar: under Debian's weston (headless, drawing
# with pixman), which offers no xdg-decoration, the app opens on Wayland by itself and Qt draws
# its own title bar ("Veyrol", light grey) straight above the app's blue title band, where
# under phoc (window_wayland_phoc.sh) there is none. Skips only where weston cannot run.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/window_probe.sh"
veyrol=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
need_tools weston weston-screenshooter convert
work=$(mktemp -d)
weston=
app=
cleanup() {
  local pid
  for pid in $app $weston; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "$1"; exit 1; }
mkdir -m 700 "$work/runtime"
cd "$work"
need_window "$veyrol" "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY=weston-test
unset DISPLAY QT_QPA_PLATFORM QT_WAYLAND_DISABLE_WINDOWDECORATION XDG_CURRENT_DESKTOP
# --debug lets weston-screenshooter take its screenshots.
weston --backend=headless-backend.so --use-pixman --socket="$WAYLAND_DISPLAY" --width=800 --height=1280 \
  --debug --no-config >weston.log 2>&1 &
weston=$!
_until=$((SECONDS + 60)); while ((SECONDS < _until)); do
  [[ -S runtime/$WAYLAND_DISPLAY ]] && break
  kill -0 "$weston" 2>/dev/null || break
  sleep 0.05
done
if [[ ! -S runtime/$WAYLAND_DISPLAY ]]; then
  echo "skipped: weston does not run here; it said:"
  grep -v '^$' weston.log | tail -n 5
  exit 0
fi

mkfifo commands
"$veyrol" --data-dir "$work/data" --script <commands >app.out 2>app.err &
app=$!
exec 3>commands
printf 'wait 3000\n' >&3
_until=$((SECONDS + 60)); while ((SECONDS < _until)); do
  grep -qxF '@scene "menu"' app.out && break
  kill -0 "$app" 2>/dev/null || fail "the app ended before Home; it said: $(tail -n 5 app.err)"
  sleep 0.05
done
grep -qxF '@scene "menu"' app.out || fail "no Home scene in the transcript"

# column FILE: the output's middle column (inside the window wherever weston places it), one
# "y r g b" line a pixel, 0-255.
column() {
  convert "$1" -crop 1x1280+400+0 -depth 8 txt:- |
    sed -n 's/^0,\([0-9]*\): (\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3 \4/p'
}
# band_top FILE: the first row of the app's blue title band, below weston's own panel.
band_top() { column "$1" | awk '!found && $1 > 40 && $4 > $2 + 20 && $4 > $3 + 20 && $2 < 200 { print $1; found = 1 }'; }
top=
_until=$((SECONDS + 60)); while ((SECONDS < _until)); do
  rm -f wayland-screenshot-*.png
  weston-screenshooter >/dev/null 2>&1 || true
  shot=$(ls wayland-screenshot-*.png 2>/dev/null | head -n 1)
  [[ -n $shot ]] && top=$(band_top "$shot")
  [[ -n $top ]] && break
  sleep 0.1
done
[[ -n $top ]] || fail "no blue title band of the app's on weston's screen"
mv "$shot" home.png
# Qt's title bar: a light grey band of at least 20 rows straight above the app's own.
light=$(column home.png | awk -v top="$top" '$1 >= top - 20 && $1 < top && $2 > 200 && $3 > 200 && $4 > 200' | wc -l)
((light == 20)) || fail "no title bar above the app's band at row $top: $(column home.png | awk -v top="$top" '$1 >= top - 20 && $1 < top' | tr '\n' ' ')"
printf 'quit\n' >&3
exec 3>&-
status=0
wait "$app" || status=$?
app=
[[ $status == 0 ]] || fail "the app ended with status $status: $(tail -n 5 app.err)"
[[ -n ${VEYROL_SHOTS:-} ]] && cp home.png "$VEYROL_SHOTS"/weston-home.png
echo "under weston: Qt's title bar above the app's band at row $top, ended with 0"
