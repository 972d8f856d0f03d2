#!/usr/bin/env bash
# The back key: Home asks "Exit Veyrol ?"; Cancel leaves the app as it was, OK ends the run.
# Elsewhere the key leads Home.
set -euo pipefail
veyrol=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

out=$(printf 'wait 1750\nback\nalert "Cancel"\nwait 500\ntab 6\nwait 250\nback\nwait 250\nback\nalert "OK"\ntab 2\nquit\n' |
  "$veyrol" --headless --data-dir "$work/a" --clock 09:05:00)
expected=$(cat <<'END'
@alert title="Exit Veyrol ?" message="" buttons="OK|Cancel"
@tab 6
@title "About Veyrol"
@scene "help"
@tab 1
@title "Veyrol Home"
@scene "menu"
@alert title="Exit Veyrol ?" message="" buttons="OK|Cancel"
END
)
# From the first question on: the events only, and nothing after OK (tab 2 never runs).
actual=$(grep '^@' <<<"$out" | sed -n '/^@alert title="Exit Veyrol ?"/,$p')
diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual")

# The run ends with OK, and with status 0.
status=0
printf 'wait 1750\nback\nalert "OK"\nbogus\n' | "$veyrol" --headless --data-dir "$work/b" >/dev/null || status=$?
[[ $status == 0 ]] || { echo "exit after OK gave status $status"; exit 1; }

# The back key under the splash does nothing.
out=$(printf 'wait 500\nback\nwait 1250\nquit\n' | "$veyrol" --headless --data-dir "$work/c")
if grep -q '^@alert' <<<"$out"; then echo "back under the splash asked: $out"; exit 1; fi
