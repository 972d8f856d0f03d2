#!/usr/bin/env bash
# A key added and a multi-line value saved on the Data screen are in data.json, the key in the
# key list too, and both are shown on the Data screen after a restart on the same data.
set -euo pipefail

veyrol=${1:?usage: data_notebook.sh /path/to/veyrol}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

. "$(dirname "$0")/lib/transcript.sh"
run() { "$veyrol" --headless --data-dir "$data" --clock 10:00:00 || fail "veyrol exited with $?"; }

# First run: add "Locker" and leave the field, touch its new row (row 3, after the blank key
# list row and "sample Key"), type two lines into the value box, save.
first=$(printf '%s\n' \
  'wait 1750' 'tab 5' 'wait 300' \
  'edit keyField' 'type "Locker"' 'submit' 'endedit' \
  'row 3' 'edit valueBox' 'type "code 0042\nsecond shelf"' 'tap #saveValButton' \
  'dump' 'quit' | run)

expect_not "$first" '@error'
expect "$first" '@title " Adding new Key... "'
expect "$first" '@title "Modified Locker to : "'
expect "$first" '@title "Selected Item : Locker ... "'
expect "$first" '@title " Updating Locker ... "'
expect "$first" '@title "Modified Locker to : code 0042\nsecond shelf"'
expect "$first" 'text "Locker : code 0042\nsecond shelf"'
expect "$first" 'field valueBox x=16 y=274 width=224 height=80 text="code 0042\nsecond shelf"'

stored=$(cat "$data/data.json")
for member in '"Locker":"code 0042\nsecond shelf"' '"keys":{"1":"sample Key","3":"Locker","sample Key":"sample Key"}'; do
  grep -qF -- "$member" <<<"$stored" || fail "data.json lacks $member: $stored"
done

# Second run: the rows come back from data.json, in name order ("Locker" first); the saved
# value fills the box again.
second=$(printf '%s\n' 'wait 1750' 'tab 5' 'wait 300' 'dump' 'row 1' 'dump' 'scroll 30' 'quit' | run)
expect_not "$second" '@error'
expect "$second" 'text "Locker : code 0042\nsecond shelf"'
expect "$second" 'text "sample Key : Sample Value"'
expect "$second" 'field valueBox x=16 y=274 width=224 height=80 text="code 0042\nsecond shelf"'
expect "$second" 'Loaded user data from data.json, entries :	3'

echo "data_notebook: ok"
