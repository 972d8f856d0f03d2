#!/usr/bin/env bash
# Phosh's on-screen keyboard: squeekboard under phoc, on a session bus of the test's own. Qt
# 5.15's Wayland client speaks no text-input-v3, the only text input phoc offers, and Qt 6.8's,
# which does, does not bring squeekboard 1.43 up under phoc 0.46; so the app asks the keyboard
# itself (sm.puri.OSK0 SetVisible): hidden on Home, shown once the Settings field takes
# the keyboard (its Visible property, and its keys drawn on the screenshot), the keys pressed on
# it through the compositor reach the field, and its Enter key ends the edit, keeps the number
# and hides it again, as the field gives the keyboard up. Skips only where phoc or squeekboard cannot run.
set -euo pipefail
veyrol=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/under_phoc.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
phoc_prepare "$veyrol" "$work" squeekboard dbus-run-session dbus-send python3

cat >"$work/inner.sh" <<'INNER'
set -euo pipefail
cd "$WORK"
source "$HERE/lib/under_phoc.sh"
# keyboard_visible: squeekboard's own answer, true or false.
keyboard_visible() {
  dbus-send --session --print-reply=literal --dest=sm.puri.OSK0 /sm/puri/OSK0 \
    org.freedesktop.DBus.Properties.Get string:sm.puri.OSK0 string:Visible 2>&1 | grep -o 'true\|false' || true
}
# wait_visible true|false: squeekboard says so, at most 60 s of real time.
wait_visible() {
  _until=$((SECONDS + 60)); while ((SECONDS < _until)); do
    [[ $(keyboard_visible) == "$1" ]] && return 0
    sleep 0.1
  done
  fail "squeekboard's Visible is $(keyboard_visible), not $1; it said: $(tail -n 5 squeekboard.out)"
}
# The phone's setting that lets squeekboard come up for a focused field by itself, as Phosh
# sets it (kept in the test's own dconf database).
export XDG_CONFIG_HOME=$WORK/config
gsettings set org.gnome.desktop.a11y.applications screen-keyboard-enabled true
# squeekboard needs the seat, which phoc makes for the first input device.
start_pointer
squeekboard >squeekboard.out 2>&1 &
keyboard=$!
_until=$((SECONDS + 60)); while ((SECONDS < _until)); do
  dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:sm.puri.OSK0 | grep -q true && break
  kill -0 "$keyboard" 2>/dev/null || fail "squeekboard ended: $(tail -n 5 squeekboard.out)"
  sleep 0.1
done
[[ $(keyboard_visible) == false ]] || fail "squeekboard is not on the bus, or shown at its start: $(keyboard_visible)"

start_app
printf 'wait 3000\n' >&3
wait_line '@scene "menu"'
[[ $(keyboard_visible) == false ]] || fail "the keyboard came up on Home"

printf 'tab 3\nwait 600\nrow 1\nwait 600\nedit numberField\n' >&3
wait_line '@title "Updating iotSimNo ... "'
wait_visible true
# Its blue Enter key at the bottom right, where the app's light tab bar was.
enter_key() {
  IFS=, read -r r g b <<<"$(pixel "$1" 620,1350)"
  ((b > r + 60 && b > g + 20))
}
shoot_until shown.png enter_key || fail "no keyboard drawn: $(pixel shown.png 620,1350) at its Enter key"

# 123 for the symbols, then + 4 4 blank 7; the keyboard's keys are 72 pixels apart. The window
# takes them at the script's next wait.
click 60 1386
for key in "538 1178" "252 1070" "252 1070" "360 1386" "468 1070"; do
  # shellcheck disable=SC2086
  click $key
done
printf 'wait 300\ndump\n' >&3
wait_text ' text="+44 7"'
shoot_until typed.png enter_key || fail "the keyboard went while typing"

# Its Enter key, the owner's Done; the script's wait lets the window take it (between the
# script's lines the window's loop waits on the script).
click 660 1390
printf 'wait 500\n' >&3
wait_line '@title "Updated iotSimNo to : +44 7"'
wait_visible false
not_enter_key() { ! enter_key "$1"; }
shoot_until hidden.png not_enter_key || fail "the keyboard is still drawn: $(pixel hidden.png 620,1350)"
# The keyboard came and went, and the window shrank and grew for it: the screen was not built
# again, so the field keeps the number, the help text and the status stay.
printf 'wait 2500\ndump\n' >&3
wait_text 'field numberField'
[[ $(grep -c '^@title "Veyrol Settings"$' app.out) == 1 ]] || fail "Settings was built again: $(grep '^@title' app.out | tail -n 4)"
[[ $(grep '^@title' app.out | tail -n 1) == '@title "Updated iotSimNo to : +44 7"' ]] || fail "the status went: $(grep '^@title' app.out | tail -n 1)"
grep -q '^field numberField .*text="+44 7"' app.out || fail "the field lost the number: $(grep '^field numberField' app.out | tail -n 1)"
grep -qF 'text "iotSimNo : Mobile No.' app.out || fail "the help text went"

# Data: a row's touch gives the value box the keyboard; Save ends the edit and the keyboard
# goes; a tap on the panel beside the box does the same; and while the keyboard is up the tab
# bar stands above it, where a real tap on its Home tab leaves the screen.
printf 'tab 5\nwait 600\nrow 1\nwait 600\n' >&3
wait_line '@scene "database"'
wait_visible true
printf 'tap #saveValButton\nwait 600\n' >&3
wait_visible false
printf 'row 1\nwait 600\n' >&3
wait_visible true
printf 'dump\n' >&3
wait_text 'field valueBox'
box_y=$(grep '^field valueBox' app.out | tail -n 1 | sed 's/.* y=\([0-9.]*\) .*/\1/')
printf 'tapat 8 %s\nwait 600\n' "$(awk -v y="$box_y" 'BEGIN { print y + 40 }')" >&3
wait_visible false
printf 'row 1\nwait 1000\n' >&3
wait_visible true
# The keyboard draws its top edge a little above the room it takes from the window (about 30
# points): the whole tab bar stands above that edge, the selected Data tab's warm frame with its
# foot (a strong warm line, there only if the bar is wholly shown), and the keyboard's grey
# starts below it.
frame_foot_shown() {
  convert "$1" -crop 1x15+500+998 -depth 8 txt:- |
    awk -F'[(),]' 'NR > 1 && $3 - $5 >= 40 { found = 1 } END { exit !found }'
}
tabbar_over_keyboard() {
  local r g b
  frame_foot_shown "$1" || return 1
  IFS=, read -r r g b <<<"$(pixel "$1" 500,1040)"
  ((r < 240 && g < 240 && b < 240))
}
shoot_until data-keyboard.png tabbar_over_keyboard || fail "the keyboard covers the tab bar: $(pixel data-keyboard.png 500,1003) at its foot, $(pixel data-keyboard.png 500,1040) below"
click 60 960
printf 'wait 600\n' >&3
wait_line '@scene "menu"'
wait_visible false
end_app
kill "$keyboard" 2>/dev/null || true
grep -q '"iotSimNo" *: *"+44 7"' data/settings.json || fail "the number was not kept: $(cat data/settings.json)"
[[ -n ${VEYROL_SHOTS:-} ]] && cp shown.png typed.png data-keyboard.png "$VEYROL_SHOTS"/
echo "under phoc: squeekboard shown for the field, typed \"+44 7\" into it, hidden after its Enter without a rebuild; Data's Save and a tap beside the box put it away, and the tab bar above it leaves the screen"
INNER
# A home of the test's own: squeekboard shows at its start when the owner's settings ask for an
# always-on keyboard, and settings other runs leave behind must not decide this one.
run_case() {
  rm -rf "$work/home" "$work/data"
  mkdir -p "$work/home/config" "$work/home/data" "$work/home/cache"
  HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache" \
    run_phoc "dbus-run-session -- bash $work/inner.sh" >"$work/phoc.log" 2>&1 || true
}
run_case
# phoc 0.46 now and then aborts on an assertion of its own (phoc_cursor_set_mode) while a
# window maps on a loaded machine: the compositor's fault, not the app's. The case runs once
# more from the start then, and says so; any other failure fails at once.
if ! grep -q '^under phoc:' "$work/phoc.log" && grep -q '^Bail out! phoc' "$work/phoc.log"; then
  echo "phoc aborted on its own assertion; the case runs again:"
  grep '^Bail out! phoc' "$work/phoc.log"
  run_case
fi
grep -q '^under phoc:' "$work/phoc.log" || {
  echo "FAIL under phoc:"
  grep -v -e '^$' -e CRITICAL -e 'dbus-daemon' "$work/phoc.log" | tail -n 20
  exit 1
}
grep '^under phoc:' "$work/phoc.log"
