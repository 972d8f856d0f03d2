#!/usr/bin/env bash
# Numbers saved on the Settings screen reach the Control screen's next messages exactly as
# typed, and the level and relays chosen there come back after a restart on the same data.
set -euo pipefail

veyrol=${1:?usage: end_to_end_numbers.sh /path/to/veyrol}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

. "$(dirname "$0")/lib/transcript.sh"
run() { "$veyrol" --headless --data-dir "$data" --clock 10:00:00 || fail "veyrol exited with $?"; }

# First run: save the two numbers, then use them. The splash and fades put the Control
# screen's first tick at 10:00:02.
first=$(printf '%s\n' \
  'wait 1750' 'tab 3' 'wait 300' \
  'row 1' 'edit numberField' 'type "+49 170 1234"' 'submit' \
  'row 2' 'edit numberField' 'type "007"' 'submit' \
  'tab 2' 'wait 300' \
  'switch r1 on' "${send_sheet[@]}" 'tap "Lvl -2"' "${send_sheet[@]}" 'switch r3 on' "${send_sheet[@]}" \
  'switch r3 off' "${send_sheet[@]}" 'switch S on' "${send_sheet[@]}" \
  'quit' | run)

expect_not "$first" '@error'
expect "$first" '@title "Updated iotSimNo to : +49 170 1234"'
expect "$first" '@title "Updated parkingUpdateNo to : 007"'
expect "$first" '@sms shown=yes to="+49 170 1234" body="r1on"'
expect "$first" '@sms shown=yes to="007" body="Parked at Level -2 at 10:00:02 hrs\nLocation : , "'
expect "$first" '@sms shown=yes to="+49 170 1234" body="r3on"'
expect "$first" '@sms shown=yes to="+49 170 1234" body="r3off"'
expect "$first" '@sms shown=yes to="007" body="Starting at 10:00:02 hrs\n"'
[ "$(grep -c '^@sms ' <<<"$first")" = 5 ] || fail "five messages expected in the first run"
expect "$first" '@send to="+49 170 1234" body="r1on"'
expect "$first" '@send to="007" body="Starting at 10:00:02 hrs\n"'
[ "$(grep -c '^@send ' <<<"$first")" = 5 ] || fail "five messages sent in the first run"

settings=$(cat "$data/settings.json")
for member in '"iotSimNo":"+49 170 1234"' '"parkingUpdateNo":"007"' '"parkingLevel":-2' '"r1":true' '"r3":false' '"S":true'; do
  grep -qF -- "$member" <<<"$settings" || fail "settings.json lacks $member: $settings"
done

# Second run on the same data: the Control screen comes back as stored, sends nothing on
# entry, and its explanations and messages use the saved numbers.
second=$(printf '%s\n' \
  'wait 1750' 'tab 2' 'wait 300' 'dump' 'tap More..' 'dump' \
  'switch r1 off' 'quit' | run)

expect_not "$second" '@error'
expect "$second" 'segments "Lvl -2|Lvl -1|Lvl 0|Lvl 1|Lvl 2|Lvl 3|Lvl 4|Lvl 5|Lvl 6" selected=1'
expect "$second" 'switch onOffSwitchR1 on'
expect "$second" 'switch onOffSwitchR2 off'
expect "$second" 'switch onOffSwitchR3 off'
expect "$second" 'switch onOffSwitchR4 off'
expect "$second" 'switch onOffSwitchS off'
expect "$second" 'text "Helps you to remotely switch on & off gadgets at home. Requires installation of Veyrol IoT Switches. iotSimNo currently set as +49 170 1234 . Can be set or updated using Settings tab."'
expect "$second" 'text "Helps you to SMS starting time to Mobile no. - parkingUpdateNo - currently set as 007 . Can be set or updated using Settings tab."'
expect "$second" '@sms shown=yes to="+49 170 1234" body="r1off"'
[ "$(grep -c '^@sms ' <<<"$second")" = 1 ] || fail "only the relay command expected in the second run"

# Third run: the Settings screen shows the saved numbers padded.
third=$(printf '%s\n' 'wait 1750' 'tab 3' 'wait 300' 'dump' 'quit' | run)
expect "$third" "text \"iotSimNo$(printf '%44s' '')+49 170 1234$(printf '%18s' '')\""
expect "$third" "text \"parkingUpdateNo$(printf '%30s' '')007$(printf '%27s' '')\""

echo "end_to_end_numbers: ok"
