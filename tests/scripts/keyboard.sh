#!/usr/bin/env bash
# The keyboard on either engine's script: Tab moves the focus (dump names it), Shift+Tab goes
# back, Space presses the focused tab; Escape while the Settings field has the keyboard ends the
# edit keeping the number, and only the next Escape leaves the screen.
set -euo pipefail
veyrol=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

out=$(printf 'wait 1750\nkey tab\ndump\nkey backtab\ndump\nkey right\nkey right\nkey right\nkey right\nkey right\ndump\nkey space\nwait 300\nquit\n' |
  "$veyrol" --headless --data-dir "$work/a" --clock 09:05:00)
focus=$(grep '^focus ' <<<"$out")
[[ $(head -n1 <<<"$focus") == 'focus button "Control"' ]] || { echo "first Tab: $(head -n1 <<<"$focus")"; exit 1; }
# The tab bar is one stop, on the tab of the screen shown; Right moves along it.
[[ $(sed -n 2p <<<"$focus") == 'focus tab "Home"' ]] || { echo "then Shift+Tab: $(sed -n 2p <<<"$focus")"; exit 1; }
[[ $(tail -n1 <<<"$focus") == 'focus tab "About"' ]] || { echo "then Right: $(tail -n1 <<<"$focus")"; exit 1; }
grep -q '^@scene "help"' <<<"$out" || { echo "Space on the About tab did not open About"; exit 1; }

out=$(printf 'wait 1750\ntab 3\nwait 300\nrow 1\nedit numberField\ntype "+49 170 5"\nkey escape\nwait 700\nkey escape\nwait 300\nquit\n' |
  "$veyrol" --headless --data-dir "$work/b" --clock 09:05:00)
grep -q '"iotSimNo" *: *"+49 170 5"' "$work/b/settings.json" || { echo "the number was not kept: $(cat "$work/b/settings.json")"; exit 1; }
scenes=$(grep '^@scene' <<<"$out" | tr '\n' ' ')
[[ $scenes == '@scene "menu" @scene "mySettings" @scene "menu" ' ]] || { echo "scenes: $scenes"; exit 1; }

# "Exit Veyrol ?" by keys alone: it opens on OK; Tab, Space is Cancel (the app goes on), then
# Return at once is OK and ends the run with status 0 before the next line.
status=0
out=$(printf '%s\n' 'until "@scene \"menu\""' 'key escape' 'dump' 'key tab' 'key space' 'tab 6' \
  'until "@scene \"help\""' 'tab 1' 'until "@scene \"menu\""' 'key escape' 'key return' 'tab 2' 'quit' |
  "$veyrol" --headless --data-dir "$work/c" --clock 09:05:00) || status=$?
[[ $status == 0 ]] || { echo "OK by keys gave status $status"; exit 1; }
grep -qx 'focus button "OK"' <<<"$out" || { echo "the alert opened with the focus on: $(grep '^focus' <<<"$out")"; exit 1; }
[[ $(grep -c '^@alert title="Exit Veyrol ?"' <<<"$out") == 2 ]] || { echo "questions: $(grep '^@alert' <<<"$out")"; exit 1; }
grep -q '^@scene "help"' <<<"$out" || { echo "Cancel by keys did not leave the app running"; exit 1; }
if grep -q '^@tab 2' <<<"$out"; then echo "OK by keys did not end the run"; exit 1; fi
