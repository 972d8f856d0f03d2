#!/usr/bin/env bash
# The window on a phone's own compositor: Phosh's phoc, headless, with a 720x1440 output at
# scale 2. With only WAYLAND_DISPLAY set (no DISPLAY, no QT_QPA_PLATFORM) the app opens on
# Wayland by itself, without Qt's title bar; grim's screenshot is the whole 720x1440 output with
# the Home screen drawn from the top edge,
# then Control with the R1 switch on after the script's tab and switch; the transcript shows
# the same, and the app ends with status 0 on `quit`. Skips only where phoc cannot run.
set -euo pipefail
veyrol=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
for tool in phoc grim convert; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 0; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
# A build without the window (the sanitizer build) has nothing to show here.
if ! QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software XDG_RUNTIME_DIR="$work/runtime" \
    "$veyrol" --data-dir "$work/probe" --exit-after-first-frame >/dev/null 2>&1; then
  echo "skipped: $veyrol opens no window"
  exit 0
fi
printf '[output:HEADLESS-1]\nmode=720x1440\nscale=2\n' >"$work/phoc.ini"
run_phoc() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$work/runtime" \
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    VEYROL="$veyrol" WORK="$work" HERE="$here" phoc -C "$work/phoc.ini" -E "$1"
}
if ! run_phoc "grim $work/probe.png" >"$work/probe.log" 2>&1 || [[ ! -s $work/probe.png ]]; then
  echo "skipped: phoc does not run here; it said:"
  grep -v '^$' "$work/probe.log" | tail -n 5
  exit 0
fi

cat >"$work/inner.sh" <<'INNER'
set -euo pipefail
cd "$WORK"
fail() { echo "$1"; exec 3>&-; kill "${app:-0}" 2>/dev/null || true; exit 1; }
# pixel FILE X,Y: the colour there as r,g,b
pixel() { convert "$1" -format '%[fx:int(255*p{'"$2"'}.r)],%[fx:int(255*p{'"$2"'}.g)],%[fx:int(255*p{'"$2"'}.b)]' info:; }
# Screenshots until the check holds (the window draws in its own time), at most 20 s.
shoot_until() {
  local file=$1 check=$2
  for _ in $(seq 200); do
    grim "$file"
    "$check" "$file" && return 0
    sleep 0.1
  done
  return 1
}
# wait_line TEXT: the transcript holds the line, at most 20 s.
wait_line() {
  for _ in $(seq 400); do
    grep -qxF -- "$1" app.out && return 0
    kill -0 "$app" 2>/dev/null || fail "the app ended before \"$1\"; it said: $(tail -n 5 app.err)"
    sleep 0.05
  done
  fail "no line \"$1\" in the transcript"
}
[[ -n ${WAYLAND_DISPLAY:-} && -z ${DISPLAY:-} ]] || fail "phoc gave WAYLAND_DISPLAY='${WAYLAND_DISPLAY:-}' DISPLAY='${DISPLAY:-}'"
mkfifo commands
"$VEYROL" --data-dir "$WORK/data" --script <commands >app.out 2>app.err &
app=$!
exec 3>commands
# The script's lines come out as it runs; a wait lets the splash give way to Home.
printf 'wait 3000\n' >&3
wait_line '@scene "menu"'

# Home: the blue title band across the top, the light tab bar at the bottom.
home_drawn() {
  local top tabs
  top=$(pixel "$1" 360,100)
  tabs=$(pixel "$1" 360,1400)
  IFS=, read -r r g b <<<"$top"
  ((b > r + 20 && b > g + 20 && r < 200)) || return 1
  IFS=, read -r r g b <<<"$tabs"
  ((r > 200 && g > 200 && b > 200))
}
shoot_until home.png home_drawn || fail "no Home screen in the screenshot: top $(pixel home.png 360,100), tabs $(pixel home.png 360,1400)"
# A phone shell draws no title bars and neither does the app: its own title band starts at the
# output's top edge, where Qt's light grey title bar would be.
IFS=, read -r r g b <<<"$(pixel home.png 360,20)"
((b > r + 20 && b > g + 20 && r < 200)) || fail "a title bar above the app's own: $(pixel home.png 360,20) at the top"
size=$(identify -format '%wx%h' home.png)
[[ $size == 720x1440 ]] || fail "the screenshot is $size, not the 720x1440 output"

printf 'tab 2\nwait 600\nswitch r1 on\nwait 400\ndump\n' >&3
wait_line 'switch onOffSwitchR1 on'
grep -qxF '@scene "control"' app.out || fail "no Control scene in the transcript"
# The switch on Control shows on: green where R1's switch sits.
r1_on() {
  IFS=, read -r r g b <<<"$(pixel "$1" 60,455)"
  ((g > r + 40 && g > b + 40))
}
shoot_until control.png r1_on || fail "R1's switch is not drawn on: $(pixel control.png 60,455)"
printf 'quit\n' >&3
exec 3>&-
status=0
wait "$app" || status=$?
[[ $status == 0 ]] || fail "the app ended with status $status: $(tail -n 5 app.err)"
grep -q 'platform plugin' app.err && fail "Qt's plugin complaint: $(cat app.err)"
[[ -n ${VEYROL_SHOTS:-} ]] && cp home.png control.png "$VEYROL_SHOTS"/
echo "under phoc: Home drawn at $size, Control with R1 on, ended with 0"
INNER
run_phoc "bash $work/inner.sh" >"$work/phoc.log" 2>&1 || true
grep -q '^under phoc:' "$work/phoc.log" || {
  echo "FAIL under phoc:"
  grep -v -e '^$' -e CRITICAL "$work/phoc.log" | tail -n 20
  exit 1
}
grep '^under phoc:' "$work/phoc.log"
