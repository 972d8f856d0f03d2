#!/usr/bin/env bash
# Without a compose sheet: the request is still made, the owner is told with the alert, the
# console line is written, and the switch keeps its new state in the settings and on re-entry.
set -euo pipefail
veyrol=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/a"
printf '{"iotSimNo":"+49 170 1234","parkingUpdateNo":"007"}' >"$work/a/settings.json"
out=$(printf 'wait 1750\nsms off\ntab 2\nwait 250\nswitch r1 on\nalert "OK"\ntab 1\nwait 250\ntab 2\nwait 250\ndump\nquit\n' |
  "$veyrol" --headless --data-dir "$work/a" --clock 09:05:00)
expected=$(cat <<'END'
Saving switchState & Sending SMS r1on to: +49 170 1234
@sms shown=no to="+49 170 1234" body="r1on"
SMS Not supported/setup on this device
@alert title="Alert!" message="SMS not supported/setup on this device." buttons="OK"
END
)
diff <(printf '%s\n' "$expected") <(grep -A3 '^Saving switchState' <<<"$out")
grep -qF '"r1":true' "$work/a/settings.json" || { echo "r1 not stored: $(cat "$work/a/settings.json")"; exit 1; }
grep -qx 'switch onOffSwitchR1 on' <<<"$out" || { echo "R1 not on after re-entry"; exit 1; }

# --no-sms starts without a sheet; `sms on` brings it back, and then no alert follows.
out=$(printf 'wait 1750\ntab 2\nwait 250\nswitch r2 on\nalert "OK"\nsms on\nswitch r2 off\nwait 100\nquit\n' |
  "$veyrol" --headless --no-sms --data-dir "$work/b" --clock 09:05:00)
expected=$(cat <<'END'
@sms shown=no to="" body="r2on"
@alert title="Alert!" message="SMS not supported/setup on this device." buttons="OK"
@sms shown=yes to="" body="r2off"
END
)
diff <(printf '%s\n' "$expected") <(grep -E '^@(sms|alert)' <<<"$out")
grep -qF '"r2":false' "$work/b/settings.json" || { echo "r2 not stored: $(cat "$work/b/settings.json")"; exit 1; }

# With debugMode stored as false the alert still comes, the console line does not.
mkdir "$work/c"
printf '{"debugMode":false}' >"$work/c/settings.json"
out=$(printf 'wait 1750\nsms off\ntab 2\nwait 250\nswitch r3 on\nquit\n' | "$veyrol" --headless --data-dir "$work/c")
grep -q '^@alert title="Alert!"' <<<"$out" || { echo "no alert with debugMode false"; exit 1; }
if grep -q 'SMS Not supported' <<<"$out"; then echo "print wrote with debugMode false"; exit 1; fi
grep -qx 'Saving switchState & Sending SMS r3on to: ' <<<"$out" || { echo "the always-written line is missing"; exit 1; }
