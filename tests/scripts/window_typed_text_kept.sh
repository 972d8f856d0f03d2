#!/usr/bin/env bash
# What the owner types into the window's fields, by real X input (xdotool after an idle pause,
# under Xvfb): a number typed into Settings and left by the Control tab, the Home tab, Escape,
# SIGTERM or the window closed is stored, and R1's command goes to it; two keys added through
# Add Key and the first one's row clicked: the value saved is that key's; Tab passes through
# Settings, Data and Map change nothing stored and start no search; the window resized in the
# middle of an edit keeps the field's text, its keyboard focus and the status.
#
#   window_typed_text_kept.sh VEYROL [leave|edits|tabs]   (one part, so ctest runs them side by
#                                                          side; all three without it)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/window_probe.sh"
veyrol=$1
part=${2:-all}
case "$part" in all | leave | edits | tabs) ;; *) echo "window_typed_text_kept: no part $part" >&2; exit 2 ;; esac
here=$(cd "$(dirname "$0")" && pwd)
need_tools Xvfb xdotool
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
need_window "$veyrol" "$work/runtime"

cat >"$work/lib.sh" <<'LIB'
set -euo pipefail
# start NAME [SETTINGS_JSON]: the app on its own folder, driven through fd 7, until Home shows.
start() {
  name=$1
  dir="$WORK/$name"
  mkdir -p "$dir/data"
  [[ -n ${2:-} ]] && printf '%s\n' "$2" >"$dir/data/settings.json"
  mkfifo "$dir/in"
  "$VEYROL" --script --scale 1 --data-dir "$dir/data" <"$dir/in" >"$dir/out" 2>"$dir/err" &
  app=$!
  exec 7>"$dir/in"
  say 'until "@scene \"menu\""'
  wait_line '@scene "menu"'
  win=$(xdotool search --name '^Veyrol$' | head -n1)
  [[ -n $win ]] || fail "no window"
}
fail() {
  echo "$name: $1"
  echo "--- transcript:"; grep -v '^text\|^image' "$dir/out" | tail -n 40
  echo "--- stderr:"; tail -n 20 "$dir/err"
  kill "$app" 2>/dev/null || true
  exit 1
}
say() { printf '%s\n' "$@" >&7; }
# wait_line LINE: the transcript holds it, at most 60 s of real time.
wait_line() {
  _until=$((SECONDS + 60)); while ((SECONDS < _until)); do
    grep -qxF -- "$1" "$dir/out" && return 0
    kill -0 "$app" 2>/dev/null || fail "the app ended before \"$1\""
    sleep 0.05
  done
  fail "no line \"$1\""
}
# dump: the driver's dump of the screen, done once the screenshot after it is written (at
# most 60 s of real time); last_dump gives its lines.
dumps=0 dump_from=0
dump() {
  dumps=$((dumps + 1))
  dump_from=$(wc -l <"$dir/out")
  say 'wait 300' 'dump' "screenshot $dir/shot$dumps.png"
  _until=$((SECONDS + 60)); while ((SECONDS < _until)); do
    [[ -s $dir/shot$dumps.png ]] && return 0
    kill -0 "$app" 2>/dev/null || fail "the app ended before dump $dumps"
    sleep 0.05
  done
  fail "no dump $dumps"
}
last_dump() { tail -n +"$((dump_from + 1))" "$dir/out" | grep '^text \|^field \|^focus '; }
# click X Y: a real click at that point of the window, after the idle pause in which the
# window sleeps while the driver waits for its next line; the window takes it at that line.
click() {
  sleep 0.6
  xdotool mousemove --window "$win" "$1" "$2" click 1
}
keys() {
  sleep 0.6
  xdotool "$@"
}
# end_app: quit, and the app ends with status 0.
end_app() {
  say quit
  exec 7>&-
  local status=0
  wait "$app" || status=$?
  [[ $status == 0 ]] || fail "the app ended with status $status"
}
# stored FILE KEY: the member's JSON text in the app's FILE (settings.json, data.json).
stored() { python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(json.dumps(d.get(sys.argv[2])))' "$dir/data/$1" "$2"; }
# The recipient of the last message handed over: the number of the sms: link the test's own
# handler was given (at most 60 s of real time), decoded. The one place that knows how a message leaves.
last_recipient() {
  _until=$((SECONDS + 60)); while ((SECONDS < _until)); do
    [[ -s $WORK/sms-uris ]] && break
    sleep 0.05
  done
  tail -n 1 "$WORK/sms-uris" 2>/dev/null | python3 -c 'import sys, urllib.parse; u = sys.stdin.read().strip(); print(urllib.parse.unquote(u[4:].split("?")[0]) if u.startswith("sms:") else "<no sms: link>")'
}
LIB

# Settings, row iotSimNo clicked, a number typed into the field, then left by LEAVE without
# Return. The number is in settings.json, and the next R1 command goes to it.
cat >"$work/leave.sh" <<'LEAVE'
source "$WORK/lib.sh"
leave=$2
start "$1"
say 'tab 3' 'until "@scene \"mySettings\""'
wait_line '@scene "mySettings"'
click 160 90
click 200 330
say 'wait 300'
wait_line '@title "Updating iotSimNo ... "'
keys type --delay 20 '+44 7700 900001'
dump
last_dump | grep -qF 'text="+44 7700 900001"' || fail "the field does not hold the number"
case $leave in
  control) click 80 545 ;;
  home) click 27 545 ;;
  escape) keys key Escape ;;
  term) kill -TERM "$app" ;;
  close) "$HERE/../../tools/x11-close-window.py" "$win" >/dev/null ;;
esac
case $leave in
  control | home | escape)
    rm -f "$WORK/sms-uris"
    # Send on the compose sheet hands the command to the SMS app (no modem here).
    say 'wait 600' 'tab 2' 'wait 600' 'switch r1 on' 'alert "Send"' 'until "@sheet closed"' 'wait 300'
    wait_line '@scene "control"'
    # The link carries the number without its blanks.
    [[ $(last_recipient) == "+447700900001" ]] || fail "R1's command went to \"$(last_recipient)\""
    end_app
    ;;
  *)
    say 'wait 30000'
    _until=$((SECONDS + 60)); while ((SECONDS < _until)); do kill -0 "$app" 2>/dev/null || break; sleep 0.05; done
    wait "$app" || fail "the app ended with status $?"
    exec 7>&-
    ;;
esac
[[ $(stored settings.json iotSimNo) == '"+44 7700 900001"' ]] ||
  fail "iotSimNo is $(stored settings.json iotSimNo): $(cat "$dir/data/settings.json")"
echo "$name: the number left by $leave is stored"
LEAVE

# Data: Alpha and Beta added through Add Key with Return, then Alpha's row clicked, a value
# typed into the box and saved with the Save button.
cat >"$work/add_then_edit.sh" <<'ADD'
source "$WORK/lib.sh"
start "$1"
say 'tab 5' 'until "@scene \"database\""'
wait_line '@scene "database"'
click 190 257
say 'wait 300'
wait_line '@title " Adding new Key... "'
keys type --delay 20 Alpha
keys key Return
say 'wait 300'
wait_line '@title " Adding new Key : Alpha"'
# The field keeps the name after Return: the next one is typed over it.
keys key ctrl+a
keys type --delay 20 Beta
keys key Return
say 'wait 300'
wait_line '@title " Adding new Key : Beta"'
# Rows: keys, sample Key, then the two added ones, 30 high under the 70 high title bar.
click 160 145
say 'wait 300'
wait_line '@title "Selected Item : Alpha ... "'
keys type --delay 20 'first value'
click 288 314
say 'wait 300'
end_app
[[ $(stored data.json Alpha) == '"first value"' ]] || fail "Alpha holds $(stored data.json Alpha): $(cat "$dir/data/data.json")"
[[ $(stored data.json Beta) == '""' ]] || fail "Beta holds $(stored data.json Beta)"
echo "$name: the value went to the clicked row's key"
ADD

# Tab through screen TAB, a key at a time, until FIELD has the keyboard, and once more out of it:
# settings.json and data.json stay as they were, no key with the empty name, no search.
cat >"$work/tab_pass.sh" <<'PASS'
source "$WORK/lib.sh"
start "$1" '{"locationSosNo":"+44 7700 900003","iotSimNo":"+44 7700 900001"}'
tab=$2 scene=$3 field=$4
say "tab $tab" "until \"@scene \\\"$scene\\\"\"" 'wait 600'
wait_line "@scene \"$scene\""
dump
settings_before=$(cat "$dir/data/settings.json")
data_before=$(cat "$dir/data/data.json")
xdotool mousemove --window "$win" 160 30
focused() { last_dump | grep '^focus ' | tail -n 1; }
n=0
until [[ $(focused) == "focus field \"$field\"" ]]; do
  ((++n < 30)) || fail "Tab never reached $field: $(focused)"
  keys key Tab
  dump
done
keys key Tab
dump
[[ $(focused) != "focus field \"$field\"" ]] || fail "Tab did not leave $field"
end_app
[[ $(cat "$dir/data/settings.json") == "$settings_before" ]] || fail "settings.json changed: $(cat "$dir/data/settings.json")"
[[ $(cat "$dir/data/data.json") == "$data_before" ]] || fail "data.json changed: $(cat "$dir/data/data.json")"
grep -q '^@lookup kind=search' "$dir/out" && fail "a search started"
echo "$name: a Tab pass through $field changed nothing"
PASS

# Settings, iotSimNo's row clicked and "0711 555" typed; the window is resized: the field
# keeps the text and the keyboard, the status stays, and Return then stores it under iotSimNo.
cat >"$work/resize.sh" <<'RESIZE'
source "$WORK/lib.sh"
start "$1"
say 'tab 3' 'until "@scene \"mySettings\""'
wait_line '@scene "mySettings"'
click 160 90
click 200 330
say 'wait 300'
wait_line '@title "Updating iotSimNo ... "'
keys type --delay 20 '0711 555'
dump
last_dump | grep -qF 'text="0711 555"' || fail "the field does not hold the number"
xdotool windowsize "$win" 400 600
_until=$((SECONDS + 60)); while ((SECONDS < _until)); do
  [[ $(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p') == 400x600 ]] && break
  sleep 0.05
done
dump
last_dump | grep -q '^field numberField .*text="0711 555"' || fail "the text went: $(last_dump | grep numberField)"
[[ $(last_dump | head -n 1) == 'text "Updating iotSimNo ... "' ]] || fail "the status went: $(last_dump | head -n 1)"
# The keyboard is still the field's: typed keys go on into it.
keys type --delay 20 '9'
keys key Return
say 'wait 300'
end_app
[[ $(stored settings.json iotSimNo) == '"0711 5559"' || $(stored settings.json iotSimNo) == '"90711 555"' ]] ||
  fail "iotSimNo is $(stored settings.json iotSimNo)"
echo "$name: the edit went on over the resize: $(stored settings.json iotSimNo)"
RESIZE

cat >"$work/inner.sh" <<'INNER'
set -euo pipefail
if [[ $PART == all || $PART == leave ]]; then
  for leave in control home escape term close; do bash "$WORK/leave.sh" "leave-$leave" "$leave"; done
fi
if [[ $PART == all || $PART == edits ]]; then
  bash "$WORK/add_then_edit.sh" add-then-edit
  bash "$WORK/resize.sh" resize
fi
if [[ $PART == all || $PART == tabs ]]; then
  bash "$WORK/tab_pass.sh" tab-settings 3 mySettings numberField
  bash "$WORK/tab_pass.sh" tab-data 5 database keyField
  bash "$WORK/tab_pass.sh" tab-map 4 mapscene addressField
fi
INNER
# The test's own SMS app, the only one the app can find: it writes down the link it is given.
mkdir -p "$work/share/applications" "$work/config" "$work/home"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s/sms-uris"\n' "$work" >"$work/sms-app"
chmod +x "$work/sms-app"
printf '[Desktop Entry]\nType=Application\nName=Test SMS\nExec=%s %%u\nMimeType=x-scheme-handler/sms;\n' \
  "$work/sms-app" >"$work/share/applications/test-sms.desktop"
printf '[Default Applications]\nx-scheme-handler/sms=test-sms.desktop\n' >"$work/config/mimeapps.list"
export VEYROL="$veyrol" PART="$part" WORK="$work" HERE="$here" XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" \
  XDG_DATA_HOME="$work/share" XDG_DATA_DIRS="$work/share" XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/config" \
  XDG_CACHE_HOME="$work/home/cache"
bash "$here/../../tools/with-xvfb.sh" "-screen 0 800x1200x24" bash "$work/inner.sh"
