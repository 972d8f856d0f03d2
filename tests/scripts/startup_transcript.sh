#!/usr/bin/env bash
# Start-up on a fresh data directory: the console lines, the splash, then Home.
set -euo pipefail
veyrol=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {  # run DIR SCRIPT: the transcript of one launch at 09:05:00
  printf '%b' "$2" | "$veyrol" --headless --data-dir "$1" --clock 09:05:00
}

# The app ends with the screen on display leaving in its two phases.
expected=$(cat <<'END'
Calling init.run ...
In init.run : Registering default settings...
Loading user data from data.json
Loaded user data from data.json, entries :	1
Setting theme to widget_theme_flat
@tab 1

Inside Menu : create 
@title "Veyrol Home"
@scene "menu"

About to exit Menu 

About to exit Menu 
END
)
actual=$(run "$work/fresh" 'wait 1750\nquit\n')
diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual")

# The settings file holds its defaults alone; the level is written as a whole number.
settings=$(cat "$work/fresh/settings.json")
case $settings in
  '{"defaults":{'*'}}') ;;
  *) echo "settings.json is not just its defaults: $settings"; exit 1 ;;
esac
for member in '"debugMode":"true"' '"parkingLevel":1,' '"r1":"false"' '"r4":"false"' '"S":"false"' \
              '"iotSimNo":""' '"locationSosNo":""' '"parkingUpdateNo":""' '"Location":""' '"email":"'; do
  grep -qF "$member" <<<"$settings" || { echo "settings.json lacks $member: $settings"; exit 1; }
done
data=$(cat "$work/fresh/data.json")
[[ $data == '{"defaults":{"keys":["sample Key"],"sample Key":"Sample Value"}}' ]] \
  || { echo "data.json: $data"; exit 1; }

# The splash holds for 1500 ms; Home is built then and on display 250 ms later.
out=$(run "$work/t1499" 'wait 1499\nquit\n')
if grep -q 'Inside Menu : create' <<<"$out"; then echo "Home built under the splash"; exit 1; fi
out=$(run "$work/t1500" 'wait 1500\nquit\n')
grep -qx 'Inside Menu : create ' <<<"$out" || { echo "Home not built at 1500 ms"; exit 1; }
if grep -q '^@scene' <<<"$out"; then echo "Home on display before its fade ended"; exit 1; fi
out=$(run "$work/t1749" 'wait 1749\nquit\n')
if grep -q '^@scene' <<<"$out"; then echo "Home on display before its fade ended"; exit 1; fi

# A tab pressed under the splash does nothing.
out=$(run "$work/early" 'wait 1000\ntab 3\nwait 750\nquit\n')
if grep -qE '^@tab 3|Veyrol Settings' <<<"$out"; then echo "a tab under the splash switched: $out"; exit 1; fi
grep -qx '@scene "menu"' <<<"$out" || { echo "Home not shown after an early tab"; exit 1; }

# debugMode stored as false silences print but not start-up's own lines.
mkdir "$work/quiet"
printf '{"debugMode":false}' >"$work/quiet/settings.json"
out=$(run "$work/quiet" 'wait 1750\ntab 2\nwait 250\nquit\n')
if grep -qE 'Inside Menu|About to exit Menu' <<<"$out"; then echo "print wrote with debugMode false"; exit 1; fi
for line in 'Calling init.run ...' 'In init.run : Registering default settings...' 'Setting theme to widget_theme_flat'; do
  grep -qxF "$line" <<<"$out" || { echo "missing with debugMode false: $line"; exit 1; }
done

# The older theme below build 1206 on platforms other than Android.
out=$(printf 'quit\n' | "$veyrol" --headless --data-dir "$work/older" --platform "iPhone OS" --build "ABCDE1205")
grep -qx 'Setting theme to widget_theme_older' <<<"$out" || { echo "older theme not chosen: $out"; exit 1; }
out=$(printf 'quit\n' | "$veyrol" --headless --data-dir "$work/android" --platform Android --build "ABCDE1205")
grep -qx 'Setting theme to widget_theme_flat' <<<"$out" || { echo "Android not flat: $out"; exit 1; }
