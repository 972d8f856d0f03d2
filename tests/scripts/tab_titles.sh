#!/usr/bin/env bash
# Each tab shows its screen with its title; a screen left and entered again is built again;
# pressing the tab on display changes nothing.
set -euo pipefail
veyrol=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

out=$(printf 'wait 1750\ntab 2\nwait 250\ntab 3\nwait 250\ntab 4\nwait 250\ntab 5\nwait 250\ntab 6\nwait 250\ntab 1\nwait 250\ntab 1\nwait 250\ntab 4\nwait 250\nquit\n' |
  "$veyrol" --headless --data-dir "$work/a" --clock 09:05:00)
expected=$(cat <<'END'
@tab 1
@title "Veyrol Home"
@scene "menu"
@tab 2
@title "    Veyrol Control      "
@scene "control"
@tab 3
@title "Veyrol Settings"
@scene "mySettings"
@tab 4
@title "Veyrol Map"
@scene "mapscene"
@tab 5
@title "Veyrol Data"
@scene "database"
@tab 6
@title "About Veyrol"
@scene "help"
@tab 1
@title "Veyrol Home"
@scene "menu"
@tab 4
@title "Veyrol Map"
@scene "mapscene"
END
)
diff <(printf '%s\n' "$expected") <(grep -E '^@(tab|title|scene)' <<<"$out")
[[ $(grep -c '^Inside Menu : create $' <<<"$out") == 2 ]] || { echo "Home not built exactly twice"; exit 1; }
