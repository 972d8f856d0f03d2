#!/usr/bin/env bash
# On a phone without SMS the Control screen shows the alert for every message it would send,
# and keeps what the owner chose: it is there again after a restart.
set -euo pipefail

veyrol=${1:?usage: control_no_sms.sh /path/to/veyrol}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

. "$(dirname "$0")/lib/transcript.sh"

alert='@alert title="Alert!" message="SMS not supported/setup on this device." buttons="OK"'

first=$(printf '%s\n' 'wait 1750' 'tab 2' 'wait 300' \
  'switch r4 on' 'alert OK' 'tap "Lvl 6"' 'alert OK' 'switch S on' 'alert OK' 'quit' |
  "$veyrol" --headless --data-dir "$data" --clock 08:30:00 --no-sms) || fail "veyrol exited with $?"

expect "$first" '@sms shown=no to="" body="r4on"'
expect "$first" '@sms shown=no to="" body="Parked at Level 6 at 08:30:01 hrs\nLocation : , "'
expect "$first" '@sms shown=no to="" body="Starting at 08:30:01 hrs\n"'
expect "$first" 'SMS Not supported/setup on this device'
[ "$(grep -cxF -- "$alert" <<<"$first")" = 3 ] || fail "one alert per message expected"
if grep -q '^@error' <<<"$first"; then fail "the script hit an error"; fi

second=$(printf '%s\n' 'wait 1750' 'tab 2' 'wait 300' 'dump' 'quit' |
  "$veyrol" --headless --data-dir "$data" --clock 08:30:00 --no-sms) || fail "veyrol exited with $?"
expect "$second" 'switch onOffSwitchR4 on'
expect "$second" 'switch onOffSwitchS off'
expect "$second" 'segments "Lvl -2|Lvl -1|Lvl 0|Lvl 1|Lvl 2|Lvl 3|Lvl 4|Lvl 5|Lvl 6" selected=9'
if grep -q '^@alert\|^@sms' <<<"$second"; then fail "entering sends nothing"; fi

echo "control_no_sms: ok"
