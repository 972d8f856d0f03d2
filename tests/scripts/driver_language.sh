#!/usr/bin/env bash
# The headless command language: blank and # lines, quoted texts with escapes, errors that
# are reported and make the exit status 1 without stopping the script.
set -euo pipefail
veyrol=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Blank lines, blanks-only lines and # lines are ignored: a clean run ends with status 0.
status=0
out=$(printf '\n   \n# a comment\n\t# an indented comment\nwait 1750\n\ntap "Veyrol Home"\nquit\n' |
  "$veyrol" --headless --data-dir "$work/a") || status=$?
[[ $status == 0 ]] || { echo "clean script gave status $status: $out"; exit 1; }
if grep -q '^@error' <<<"$out"; then echo "unexpected error: $out"; exit 1; fi

# A script with CRLF line ends: its blank lines are blank too.
status=0
out=$(printf 'wait 1750\r\n\r\n# note\r\ntab 2\r\nwait 250\r\nquit\r\n' |
  "$veyrol" --headless --data-dir "$work/crlf" 2>&1) || status=$?
[[ $status == 0 ]] || { echo "CRLF script gave status $status: $out"; exit 1; }
grep -qx '@scene "control"' <<<"$out" || { echo "CRLF script did not run: $out"; exit 1; }

# An unknown command is reported; the script goes on; the status is 1.
status=0
out=$(printf 'wait 1750\nfly away\ntab 2\nwait 250\nquit\n' | "$veyrol" --headless --data-dir "$work/b") || status=$?
[[ $status == 1 ]] || { echo "unknown command gave status $status"; exit 1; }
grep -qxF '@error "unknown command fly"' <<<"$out" || { echo "no error line: $out"; exit 1; }
grep -qx '@scene "control"' <<<"$out" || { echo "the script stopped at the error"; exit 1; }

# Quoted texts: \n, \" and \\ stand for a line break, a quote and a backslash. The error names
# the text as parsed, quoted again inside the quoted error.
status=0
out=$(cat <<'END' | "$veyrol" --headless --data-dir "$work/c"
wait 1750
tap "a\nb"
tap "say \"hi\""
tap "back\\slash"
tap "unterminated
wait soon
tab 9
quit
END
) || status=$?
[[ $status == 1 ]] || { echo "errors gave status $status"; exit 1; }
expected=$(cat <<'END'
@error "no object \"a\\nb\" on the screen"
@error "no object \"say \\\"hi\\\"\" on the screen"
@error "no object \"back\\\\slash\" on the screen"
@error "unterminated text: tap \"unterminated"
@error "wait needs a number of milliseconds"
@error "no tab 9"
END
)
diff <(printf '%s\n' "$expected") <(grep '^@error' <<<"$out")

# wait takes a finite number: "inf" is refused rather than run for ever.
status=0
out=$(printf 'wait inf\nwait nan\nwait -5\nquit\n' | timeout 60 "$veyrol" --headless --data-dir "$work/e") || status=$?
[[ $status == 1 ]] || { echo "wait inf/nan/-5 gave status $status"; exit 1; }
[[ $(grep -cxF '@error "wait needs a number of milliseconds"' <<<"$out") == 3 ]] || { echo "wait errors: $out"; exit 1; }

# An alert command with no alert open, and release with nothing pressed, are errors too.
status=0
out=$(printf 'wait 1750\nalert "OK"\nrelease\nquit\n' | "$veyrol" --headless --data-dir "$work/d") || status=$?
[[ $status == 1 ]] || { echo "status $status"; exit 1; }
diff <(printf '%s\n' '@error "no alert is open"' '@error "nothing is pressed"') <(grep '^@error' <<<"$out")
