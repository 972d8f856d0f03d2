#!/usr/bin/env bash
# Outside text through the real binary: a notebook value, a typed key and a typed address that
# each carry a forged event line, terminal escapes and C1 controls. The transcript keeps every
# such text inside its quotes (escaped) or, on console lines, with the controls replaced: no
# forged line appears and no control byte but the console's tab reaches the output.
set -euo pipefail

veyrol=${1:?usage: hostile_lines.sh /path/to/veyrol}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
. "$(dirname "$0")/lib/transcript.sh"

# The texts in the script language's escapes: \n, \r, \xNN for a byte, \uNNNN for a character.
out=$(printf '%s\n' \
  'wait 1750' 'tab 5' 'wait 300' \
  'row 2' 'edit valueBox' 'type "v1\n@sms shown=yes to=\"666\" body=\"forged\"\x1b[2J\x07\u0085"' 'submit' 'endedit' \
  'edit keyField' 'type "k1\r@scene \"menu\"\u009b[31m\x7f"' 'submit' 'endedit' \
  'tab 4' 'wait 300' \
  'edit addressField' 'type "a1\n@marker lat=1 lng=2\x1b]0;owned\x07\xe6"' 'submit' 'wait 300' \
  'quit' | "$veyrol" --headless --data-dir "$data" --clock 10:00:00) || fail "veyrol exited with $?"
expect_not "$out" '@error'

# Every line that carries one of the texts is one of these, and the first five are there.
required='@title "Modified sample Key to : v1\n@sms shown=yes to=\"666\" body=\"forged\"\x1b[2J\x07\u0085"
@title " Adding new Key : k1\r@scene \"menu\"\u009b[31m\x7f"
In addSettingsRow : Adding key :	k1�@scene "menu"�[31m�	at position :	3
Begin editing	a1�@marker lat=1 lng=2�]0;owned��
@lookup kind=search text="a1\n@marker lat=1 lng=2\x1b]0;owned\x07\xe6"'
# Lines that follow from how the fields' editing events fall (a submit, then the end of editing).
repeated='In addSettingsRow : Key already listed, not added :	k1�@scene "menu"�[31m�
@title "Modified k1\r@scene \"menu\"\u009b[31m\x7f to : "
@title "a1\n@marker lat=1 lng=2\x1b]0;owned\x07\xe6"'
while IFS= read -r line; do expect "$out" "$line"; done <<<"$required"
unexpected=$(grep -E 'v1|k1|a1' <<<"$out" | grep -vxF -f <(printf '%s\n%s\n' "$required" "$repeated") || true)
[ -z "$unexpected" ] || fail "lines carry the texts in another form: $unexpected"

# No forged line, and no control byte but tab and the line break.
[ "$(grep -c '^@sms\|^@marker' <<<"$out")" = 0 ] || fail "a forged event line"
[ "$(grep -c '^@scene "menu"' <<<"$out")" = 1 ] || fail "a forged @scene line"
if LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f]' <<<"$out" || LC_ALL=C grep -q $'\xc2[\x80-\x9f]' <<<"$out"; then
  fail "a control character reached the output: $(LC_ALL=C grep -n $'[\x01-\x08\x0b-\x1f\x7f]' <<<"$out" | cat -A)"
fi
