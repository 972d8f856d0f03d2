#!/usr/bin/env bash
# One script, two engines: the headless engine on virtual time and the real window through
# `veyrol --script` (offscreen, and under Xvfb where it is installed) give the same console and
# event lines for Home, Control and Settings: alerts, the back key and touches while an alert
# is open, a relay flip, a number typed into the Settings field. A second script moves the
# keyboard between fields: on Data from the Add Key field to the value box by a row's touch and
# back, a row touched while a field edits; the Settings field to a row; the Map's address field
# to a tab change. Both engines end with the same data.json and settings.json.
set -euo pipefail
veyrol=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A scene is ready once its line is written; the waits left are generous, for steps no line
# marks: on the window they are real milliseconds.
script='until "@scene \"menu\""
tap #controlInfo
alert "Cancel"
back
back
tab 2
until "@scene \"control\""
switch r1 on
tab 3
wait 400
alert "OK"
wait 100
tab 3
until "@scene \"mySettings\""
row 1
edit numberField
type "+49 170 1234"
submit
wait 800
dump
back
wait 400
quit
'

fields='until "@scene \"menu\""
tab 5
until "@scene \"database\""
edit keyField
type "NewKey"
row 2
wait 100
type "typed value"
edit keyField
type "Alpha"
submit
wait 100
row 2
wait 100
type "second value"
endedit
wait 100
dump
tab 3
until "@scene \"mySettings\""
row 1
edit numberField
type "555"
row 2
wait 100
type "777"
submit
wait 800
dump
tab 4
until "@scene \"mapscene\""
edit addressField
type "Main Street"
tab 1
until "@scene \"menu\""
dump
quit
'

# No SMS handler anywhere: both engines answer that the sheet could not be shown.
mkdir -p "$work/share" "$work/runtime"
chmod 700 "$work/runtime"
export XDG_DATA_HOME="$work/share" XDG_DATA_DIRS="$work/share" XDG_RUNTIME_DIR="$work/runtime"

headless=$(printf '%s' "$script" | "$veyrol" --headless --no-sms --data-dir "$work/h" --clock 09:05:00)
headlessFields=$(printf '%s' "$fields" | "$veyrol" --headless --no-sms --data-dir "$work/hf" --clock 09:05:00)
grep -q '^@error' <<<"$headlessFields" && { echo "headless fields run reported an error:"; grep '^@error' <<<"$headlessFields"; exit 1; }
# The touched row's key takes what is typed into the box, whatever the Add Key field reports
# after the touch; the added keys stay empty.
for member in '"sample Key":"second value"' '"NewKey":""' '"Alpha":""'; do
  grep -qF "$member" "$work/hf/data.json" || { echo "headless data.json lacks $member: $(cat "$work/hf/data.json")"; exit 1; }
done
grep -q '^@error' <<<"$headless" && { echo "headless run reported an error:"; grep '^@error' <<<"$headless"; exit 1; }
grep -q '^@alert title="Alert!"' <<<"$headless" || { echo "no failure alert headless"; exit 1; }

compare() {  # compare NAME OUTPUT [HEADLESS OUTPUT]
  if ! diff <(printf '%s\n' "${3-$headless}") <(printf '%s\n' "$2") >"$work/diff"; then
    echo "the window ($1) differs from the headless engine:"
    cat "$work/diff"
    exit 1
  fi
}
same_files() {  # same_files NAME DIR
  for file in data.json settings.json; do
    cmp -s "$work/hf/$file" "$2/$file" || { echo "$file differs ($1): $(cat "$2/$file")"; exit 1; }
  done
}

probe=$(printf 'quit\n' | QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
  "$veyrol" --script --data-dir "$work/probe" 2>&1 || true)
if grep -q 'has no window' <<<"$probe"; then
  echo "this build has no window; only the headless half ran"
  exit 0
fi

offscreen=$(printf '%s' "$script" | QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
  timeout 60 "$veyrol" --script --data-dir "$work/o" 2>"$work/o.err")
compare offscreen "$offscreen"
cmp -s "$work/h/settings.json" "$work/o/settings.json" || { echo "settings.json differs (offscreen)"; exit 1; }
offscreenFields=$(printf '%s' "$fields" | QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
  timeout 60 "$veyrol" --script --data-dir "$work/of" 2>"$work/of.err") || true  # an @error shows in the diff
compare "offscreen, fields" "$offscreenFields" "$headlessFields"
same_files offscreen "$work/of"

if command -v Xvfb >/dev/null; then
  xvfb=$(printf '%s' "$script" | timeout 60 bash "$here/../../tools/with-xvfb.sh" "-screen 0 800x1200x24" \
    "$veyrol" --script --data-dir "$work/x" 2>"$work/x.err")
  compare Xvfb "$xvfb"
  xvfbFields=$(printf '%s' "$fields" | timeout 60 bash "$here/../../tools/with-xvfb.sh" "-screen 0 800x1200x24" \
    "$veyrol" --script --data-dir "$work/xf" 2>"$work/xf.err") || true
  compare "Xvfb, fields" "$xvfbFields" "$headlessFields"
  same_files Xvfb "$work/xf"
fi
