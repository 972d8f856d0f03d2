#!/usr/bin/env bash
# The Home screen's info buttons: each shows its alert on press, with the single button Cancel.
set -euo pipefail
veyrol=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

script='wait 1750
tap #controlInfo
alert "Cancel"
tap #settingsInfo
alert "Cancel"
tap #mapInfo
alert "Cancel"
tap #dataInfo
alert "Cancel"
tap #aboutInfo
alert "Cancel"
wait 1000
quit
'
# The app ends with the screen on display leaving in its two phases.
expected=$(cat <<'END'
@alert title="Control Info" message="Provides the following controls :\n      Parking level + location + SMS on single tap \n      Switch on/off gadgets remotely over SMS\n      Start time info and SMS in Single tap.\nFor more info tap +More.. in Control tab" buttons="Cancel"
@alert title="Settings Info" message="Use this to set : \n      Mobile no. to update parking location on single tap\n      Mobile no. to send SOS message with GPS coordinates\n      Mobile no. of Quenlix remote switch\nFor more info tap +More.. in Control tab" buttons="Cancel"
@alert title="Map Info" message="Map gives you :\n\n      GPS coordinates and nearby address.\n      SOS Button to inform your current location to\n      a pre-set mobile no - locationSosNo " buttons="Cancel"
@alert title="Data Info" message="\nUse this to store any data as Key-Value pairs\n" buttons="Cancel"
@alert title="About Info" message="\nGives more info on Veyrol app,\nspecific info about your handset\nin particular the display." buttons="Cancel"

About to exit Menu 

About to exit Menu 
END
)
out=$(printf '%s' "$script" | "$veyrol" --headless --data-dir "$work/a" --clock 09:05:00)
# After the splash, only the five alerts: Cancel changes nothing.
actual=$(sed -n '/^@scene "menu"$/,$p' <<<"$out" | tail -n +2)
diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual")

# The alert comes with the press, before the release; the release adds nothing.
out=$(printf 'wait 1750\npress #aboutInfo\nquit\n' | "$veyrol" --headless --data-dir "$work/b")
grep -q '^@alert title="About Info"' <<<"$out" || { echo "no alert on press"; exit 1; }
out=$(printf 'wait 1750\npress #aboutInfo\nrelease\nquit\n' | "$veyrol" --headless --data-dir "$work/c")
[[ $(grep -c '^@alert' <<<"$out") == 1 ]] || { echo "the release showed another alert: $out"; exit 1; }

# A shortcut released outside itself goes nowhere.
out=$(printf 'wait 1750\npress "Control"\nrelease-outside\nwait 1000\nquit\n' | "$veyrol" --headless --data-dir "$work/d")
after=$(sed -n '/^@scene "menu"$/,$p' <<<"$out" | tail -n +2 | grep -v '^About to exit Menu $' | grep -v '^$' || true)
[[ -z $after ]] || { echo "a release outside did something: $after"; exit 1; }
# Released on it, it switches like its tab.
out=$(printf 'wait 1750\ntap "Map"\nwait 250\nquit\n' | "$veyrol" --headless --data-dir "$work/e")
# (The Map screen's own lines, its map view shown and removed, are left out here.)
diff <(printf '%s\n' '@tab 4' '@title "Veyrol Map"' '@scene "mapscene"') <(grep -E '^@(tab|title|scene) ' <<<"$out" | tail -n 3)
