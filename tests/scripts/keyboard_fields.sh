#!/usr/bin/env bash
# The text fields by keyboard alone, headless: Tab reaches each field as a stop of its own (the
# Settings number field, the Map address field, Data's "Add Key : " field and its value box); in
# one, typing edits it as after a touch, and Tab out ends the editing as leaving it does: the
# number is stored, the address is looked up, the key is added and its value stored.
set -euo pipefail
veyrol=$1
work=$(mktemp -d)
app=""
trap '[ -n "$app" ] && kill "$app" 2>/dev/null; rm -rf "$work"' EXIT

mkfifo "$work/in"
"$veyrol" --headless --data-dir "$work/data" --clock 09:05:00 <"$work/in" >"$work/out" 2>&1 &
app=$!
exec 7>"$work/in"
fail() { echo "FAIL: $1"; echo "--- transcript:"; tail -n 60 "$work/out"; exit 1; }
send() { printf '%s\n' "$@" >&7; }
# waitlines PATTERN N: the transcript holds N lines matching PATTERN (the commands are done).
waitlines() {
  _until=$((SECONDS + 60)); while ((SECONDS < _until)); do
    [ "$(grep -c -- "$1" "$work/out" || true)" -ge "$2" ] && return 0
    kill -0 "$app" 2>/dev/null || fail "the app ended early"
    sleep 0.02
  done
  fail "no line $1 (wanted $2)"
}
focus() { grep '^focus ' "$work/out" | tail -n 1; }
dumps=0
# tab_to ID: Tab until the field has the focus (each dump after a Tab names it), 40 stops at most.
tab_to() {
  for _ in $(seq 40); do
    dumps=$((dumps + 1))
    send 'key tab' 'dump'
    waitlines '^focus ' "$dumps"
    [ "$(focus)" = "focus field \"$1\"" ] && return 0
  done
  fail "Tab never reached $1; last: $(focus)"
}

send 'until "@scene \"menu\""' 'tab 3' 'until "@scene \"mySettings\""'
tab_to numberField
send 'type "+49 170 7"' 'key tab'
send 'tab 4' 'until "@scene \"mapscene\""'
tab_to addressField
send 'type "Unter den Linden 1"' 'key tab'
send 'tab 5' 'until "@scene \"database\""'
tab_to keyField
send 'type "car"'
tab_to valueBox  # its first Tab leaves the key field
send 'type "blue, 3rd level"' 'key tab' 'wait 100' 'quit'
exec 7>&-
wait "$app" || fail "the app ended with status $?"
app=""
out=$(cat "$work/out")

# Tab into each field began its editing as a touch does: the screens say so in their titles.
grep -q '^@title "Updating .* \.\.\. "$' <<<"$out" || fail "the number field's editing never began"
grep -qF '"+49 170 7"' "$work/data/settings.json" || fail "the number was not stored: $(cat "$work/data/settings.json")"
grep -qx '@lookup kind=search text="Unter den Linden 1"' <<<"$out" || fail "leaving the address field looked nothing up"
grep -qF '"car":"blue, 3rd level"' "$work/data/data.json" || fail "the key and value: $(cat "$work/data/data.json")"
echo "keyboard_fields: every field reached by Tab, edited and ended by Tab"
