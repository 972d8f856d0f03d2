#!/usr/bin/env bash
# The window on a phone's own compositor: Phosh's phoc, headless, with a 720x1440 output at
# scale 2. With only WAYLAND_DISPLAY set (no DISPLAY, no QT_QPA_PLATFORM) the app opens on
# Wayland by itself, without Qt's title bar; grim's screenshot is the whole 720x1440 output with
# the Home screen drawn from the top edge. Then the Control tab and the R1 switch are pressed
# with a pointer of the test's own (zwlr_virtual_pointer_v1), through the compositor: the
# screenshot shows Control with R1 on, the transcript the same, and the app ends with status 0
# on `quit`. Skips only where phoc cannot run.
set -euo pipefail
veyrol=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/under_phoc.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
phoc_prepare "$veyrol" "$work" python3

cat >"$work/inner.sh" <<'INNER'
set -euo pipefail
cd "$WORK"
source "$HERE/lib/under_phoc.sh"
[[ -n ${WAYLAND_DISPLAY:-} && -z ${DISPLAY:-} ]] || fail "phoc gave WAYLAND_DISPLAY='${WAYLAND_DISPLAY:-}' DISPLAY='${DISPLAY:-}'"
start_pointer
# The switch sends its SMS: with no SMS app to be found, not the machine's (chatty's window would
# cover the app's), it says so in an alert.
mkdir -p nothing
XDG_DATA_DIRS="$WORK/nothing" XDG_DATA_HOME="$WORK/nothing" XDG_CONFIG_HOME="$WORK/nothing" start_app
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

# The Control tab, second of six along the bottom.
# Between the script's lines the window's loop waits on the script: a wait lets it take the press.
click 180 1390
printf 'wait 600\n' >&3
wait_line '@scene "control"'
# R1's switch drawn off (grey, not green) before it is pressed: the screen has come in.
r1_on() {
  IFS=, read -r r g b <<<"$(pixel "$1" 60,455)"
  ((g > r + 40 && g > b + 40))
}
r1_off() {
  IFS=, read -r r g b <<<"$(pixel "$1" 60,455)"
  ((r > 150 && g > 150 && b > 150 && g < r + 20))
}
shoot_until control_off.png r1_off || fail "no R1 switch drawn off on Control: $(pixel control_off.png 60,455)"
click 60 455
printf 'wait 400\ndump\n' >&3
wait_line 'switch onOffSwitchR1 on'
# The switch on Control shows on: green where R1's switch sits.
shoot_until control.png r1_on || fail "R1's switch is not drawn on: $(pixel control.png 60,455)"
wait_line '@sms shown=no to="" body="r1on"'
end_app
grep -q 'platform plugin' app.err && fail "Qt's plugin complaint: $(cat app.err)"
[[ -n ${VEYROL_SHOTS:-} ]] && cp home.png control.png "$VEYROL_SHOTS"/
echo "under phoc: Home drawn at $size, Control with R1 on after pointer presses, ended with 0"
INNER
run_phoc "bash $work/inner.sh" >"$work/phoc.log" 2>&1 || true
grep -q '^under phoc:' "$work/phoc.log" || {
  echo "FAIL under phoc:"
  grep -v -e '^$' -e CRITICAL "$work/phoc.log" | tail -n 20
  exit 1
}
grep '^under phoc:' "$work/phoc.log"
