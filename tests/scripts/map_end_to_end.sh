#!/usr/bin/env bash
# A position found on the Map screen reaches the Control screen's notices from its next entry
# on, and the SOS message carries the Map screen's clock and location text to the number saved
# on the Settings screen.
set -euo pipefail

veyrol=${1:?usage: map_end_to_end.sh /path/to/veyrol}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

. "$(dirname "$0")/lib/transcript.sh"
run() { "$veyrol" --headless --data-dir "$data" --clock 10:00:00 "$@" || fail "veyrol exited with $?"; }

# Save the SOS and parking numbers, take a fix on the Map screen, send the SOS message after
# three seconds there, look up the address and send it, then use the position on Control.
out=$(printf '%s\n' \
  'wait 1750' 'tab 3' 'wait 300' \
  'row 3' 'edit numberField' 'type "+44 7700 900123"' 'submit' \
  'row 2' 'edit numberField' 'type "0171 555"' 'submit' \
  'gps 51.5007 -0.1246' \
  'nearest house="10" street="Downing Street" city="London" postal="SW1A 2AA"' \
  'tab 4' 'wait 300' 'wait 3000' \
  'tap SoS' "${send_sheet[@]}" \
  'gps none' 'tap Locate' 'wait 200' 'alert OK' 'tap SoS' "${send_sheet[@]}" \
  'tab 2' 'wait 300' 'tap "Lvl 3"' "${send_sheet[@]}" 'switch S on' "${send_sheet[@]}" \
  'quit' | run)

expect_not() {
  if grep -qF -- "$2" <<<"$1"; then
    printf '%s\n' "$1" >&2
    fail "unexpected: $2"
  fi
}
expect_not "$out" '@error'
expect "$out" '@title "Updated locationSosNo to : +44 7700 900123"'
expect "$out" '@map shown'
expect "$out" '@title "Current location:\n51.5007, -0.1246"'
# The Map screen's clock ticked at 10:00:02 as it appeared, then every second.
expect "$out" '@sms shown=yes to="+44 7700 900123" body="Current location:\n51.5007, -0.1246\nat : 10:00:05 hrs"'
expect "$out" '@lookup kind=nearest lat=51.5007 lng=-0.1246'
expect "$out" '@alert title="You are at " message="Latitude: 51.5007, Longitude: -0.1246,\nAddress: 10 Downing Street, London, SW1A 2AA" buttons="OK"'
# The read made by SoS found nothing: the message carries the address.
expect "$out" '@sms shown=yes to="+44 7700 900123" body="Latitude: 51.5007, Longitude: -0.1246,\nAddress: 10 Downing Street, London, SW1A 2AA\nat : 10:00:05 hrs"'
expect "$out" '@map removed'
expect "$out" '@sms shown=yes to="0171 555" body="Parked at Level 3 at 10:00:05 hrs\nLocation : 51.5007, -0.1246"'
expect "$out" '@sms shown=yes to="0171 555" body="Starting at 10:00:05 hrs\nfrom Location : 51.5007 , -0.1246"'
[ "$(grep -c '^@sms ' <<<"$out")" = 4 ] || fail "four messages expected"
expect "$out" '@send to="+44 7700 900123" body="Current location:\n51.5007, -0.1246\nat : 10:00:05 hrs"'
[ "$(grep -c '^@send ' <<<"$out")" = 4 ] || fail "four messages sent"

# Without a fix in this run the Control screen's notices carry no position: LocationRecord
# lives for the run only.
second=$(printf '%s\n' 'wait 1750' 'tab 2' 'wait 300' 'tap "Lvl 0"' 'quit' | run)
expect "$second" '@sms shown=yes to="0171 555" body="Parked at Level 0 at 10:00:01 hrs\nLocation : , "'

echo "map_end_to_end: ok"
