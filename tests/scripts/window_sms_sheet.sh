#!/usr/bin/env bash
# The compose sheet in the real window under Xvfb, with real clicks and keys (xdotool, after an
# idle pause), sending through a ModemManager stand-in on a system bus of the test's own: a click
# on R1 opens the sheet with "r1on" and the number as stored; Cancel sends nothing; Send reaches
# the modem as exactly one SMS to the number less its blanks, dots and parentheses; a refusal is
# shown in the sheet, which keeps the text to send again; the text box has the keyboard as the
# sheet opens, typed keys edit the text (Return too), Tab reaches both buttons, Return on Send
# sends it; Escape is Cancel; the parking notice
# and the SOS message arrive byte for byte, line breaks and all; mmcli lists what was sent.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/window_probe.sh"
veyrol=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib/transcript.sh"
. "$here/lib/system_bus.sh"
. "$here/lib/modem.sh"
need_tools Xvfb xdotool dbus-daemon mmcli
/usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null || { echo "skipped: python3-gi is missing"; exit 0; }
work=$(mktemp -d)
system_bus_pid= modem=
trap '[[ -n $modem ]] && kill "$modem" 2>/dev/null; [[ -n $system_bus_pid ]] && kill "$system_bus_pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
need_window "$veyrol" "$work/runtime"

start_system_bus "$work" "<policy user=\"$(id -un)\"><allow own=\"org.freedesktop.ModemManager1\"/></policy>
  <policy context=\"default\"><allow send_destination=\"org.freedesktop.ModemManager1\"/></policy>"
start_fake_modem "$work/modem.log" --control "$work/control.json" || fail "no modem stand-in"

mkdir -p "$work/data"
printf '{"iotSimNo":"+44 (7700) 900.001","parkingUpdateNo":"0171 555","locationSosNo":"+44 7700 900123"}' \
  >"$work/data/settings.json"

cat >"$work/inner.sh" <<'INNER'
set -euo pipefail
. "$HERE/lib/transcript.sh"
out=$WORK/out
mkfifo "$WORK/in"
"$VEYROL" --script --scale 1 --data-dir "$WORK/data" <"$WORK/in" >"$out" 2>"$WORK/err" &
app=$!
exec 7>"$WORK/in"
fail() { echo "FAIL: $1"; echo "--- transcript:"; grep '^@' "$out"; echo "--- modem:"; cat "$WORK/modem.log"; echo "--- stderr:"; tail -n 20 "$WORK/err"; kill "$app" 2>/dev/null || true; exit 1; }
# wait_line TEXT [N]: the transcript holds at least N (1) lines with TEXT, within 30 s.
wait_line() {
  local n=${2:-1} deadline=$((SECONDS + 30))
  until [ "$(grep -cF -- "$1" "$out" || true)" -ge "$n" ]; do
    ((SECONDS < deadline)) || fail "no line with $1 (x$n) within 30 s"
    kill -0 "$app" 2>/dev/null || fail "the app ended early"
    sleep 0.05
  done
}
# wait_modem TEXT N: the modem stand-in wrote N lines with TEXT, within 30 s.
wait_modem() {
  local deadline=$((SECONDS + 30))
  until [ "$(grep -cF -- "$1" "$WORK/modem.log" || true)" -ge "$2" ]; do
    ((SECONDS < deadline)) || fail "the modem has no $2 lines with $1 within 30 s"
    sleep 0.05
  done
}
sends() { grep -c '^send path=' "$WORK/modem.log" || true; }
# The idle pause, then a real click at window pixels (scale 1, no window manager: at 0,0).
click() { sleep 0.6; xdotool mousemove --window "$win" "$1" "$2" click 1; }
key() { sleep 0.6; xdotool key "$@"; }
# The driver's idle command lets the event loop run while the real input comes in.
idle() { printf 'wait %s\n' "${1:-300}" >&7; }

printf '%s\n' 'until "@scene \"menu\""' 'tab 2' 'until "@scene \"control\""' 'dump' >&7
wait_line 'switch onOffSwitchR1 off'
win=$(xdotool search --name '^Veyrol$' | head -n1)
[ -n "$win" ] || fail "no window"
R1="38 228" R2="96 228" R3="153 228" R4="211 228" LVL3="194 151" CANCEL="88 347" SEND="232 347" OK="160 349"

# R1 on: the sheet shows the command and the number as stored; Cancel sends nothing.
click $R1; idle
wait_line '@sheet to="+44 (7700) 900.001" body="r1on" status="" buttons="Cancel|Send"'
import -window root "$WORK/sheet.png"
click $CANCEL; idle
wait_line '@sheet closed'
grep -qF '"r1":true' "$WORK/data/settings.json" || fail "R1 was not stored on"
[ "$(sends)" = 0 ] && ! grep -q '^create' "$WORK/modem.log" || fail "Cancel sent something"

# R1 off, Send: one SMS to the number less blanks, dots and parentheses.
click $R1; idle
wait_line 'body="r1off" status="" buttons="Cancel|Send"'
click $SEND; idle
wait_line 'status="Sent."'
wait_modem 'send path=' 1
grep -qxF 'send path=/org/freedesktop/ModemManager1/SMS/0 number="+447700900001" text="r1off"' "$WORK/modem.log" ||
  fail "the modem got another message"
click $OK; idle
wait_line '@sheet closed' 2

# A refusal shows in the sheet and keeps the text; Send again once the modem takes it.
printf '{"send": ["org.freedesktop.ModemManager1.Error.Core.Failed", "the network refused it"]}' >"$WORK/control.json"
click $R2; idle
wait_line 'body="r2on" status="" buttons="Cancel|Send"'
click $SEND; idle
wait_line '@sheet to="+44 (7700) 900.001" body="r2on" status="Not sent: the network refused it" buttons="Cancel|Send"'
import -window root "$WORK/refused.png"
printf '{}' >"$WORK/control.json"
click $SEND; idle
wait_line '@sheet to="+44 (7700) 900.001" body="r2on" status="Sent." buttons="OK"'
[ "$(grep -c 'text="r2on"' "$WORK/modem.log")" = 2 ] || fail "r2on was not sent twice (refused, then sent)"
key Escape; idle
wait_line '@sheet closed' 3

# The keyboard: the text box has it as the sheet opens; type at its end (a Return there is a
# new line of the text, taken back by BackSpace, and sends nothing), Tab to Cancel and Send,
# Return sends.
click $R3; idle
wait_line 'body="r3on" status="" buttons="Cancel|Send"'
pressed=$(grep -c '^@send ' "$out" || true)
key ctrl+End; idle
sleep 0.6; xdotool type --delay 30 ' now'; idle
key Return; idle
key BackSpace; idle
[ "$(grep -c '^@send ' "$out" || true)" = "$pressed" ] || fail "Return in the text box pressed Send"
key Tab; idle
key Tab; idle
key Return; idle
wait_line '@send to="+44 (7700) 900.001" body="r3on now"'
wait_modem 'text="r3on now"' 1
key Escape; idle
wait_line '@sheet closed' 4

# Escape is Cancel.
click $R4; idle
wait_line 'body="r4on" status="" buttons="Cancel|Send"'
before=$(sends)
key Escape; idle
wait_line '@sheet closed' 5
[ "$(sends)" = "$before" ] || fail "Escape sent the message"

# The parking notice, two lines, byte for byte.
click $LVL3; idle
wait_line 'body="Parked at Level 3 at '
click $SEND; idle
wait_line 'status="Sent."' 4
parking=$(grep -o '^@send to="0171 555" body="Parked at Level 3 at [^"]*"' "$out" | sed 's/^@send to="0171 555" body=//')
[ -n "$parking" ] || fail "no parking notice sent"
wait_modem "text=$parking" 1
grep -qF "number=\"0171555\" text=$parking" "$WORK/modem.log" || fail "the parking notice reached the modem otherwise"
click $OK; idle
wait_line '@sheet closed' 6

# The SOS message from the Map screen (no fix: it starts with its line break), byte for byte.
printf '%s\n' 'tab 4' 'until "@scene \"mapscene\""' 'tap SoS' >&7
wait_line 'body="\nat : '
click $SEND; idle
wait_line 'status="Sent."' 5
sos=$(grep -o '^@send to="+44 7700 900123" body="[^"]*"' "$out" | sed 's/^@send to="+44 7700 900123" body=//')
[[ $sos == '"\nat : '*' hrs"' ]] || fail "the SOS message is $sos"
grep -qF "number=\"+447700900123\" text=$sos" "$WORK/modem.log" || fail "the SOS message reached the modem otherwise"
click $OK; idle
printf 'quit\n' >&7
exec 7>&-
wait "$app" || fail "the app ended with status $?"
[ "$(sends)" = 6 ] || fail "$(sends) messages sent, not 6"
# ModemManager's own client sees the messages on the modem.
listed=$(mmcli -m 0 --messaging-list-sms)
[ "$(grep -c '/org/freedesktop/ModemManager1/SMS/' <<<"$listed")" = 6 ] || fail "mmcli lists: $listed"
echo "case done"
INNER

export VEYROL="$veyrol" WORK="$work" HERE="$here" XDG_RUNTIME_DIR="$work/runtime"
bash "$here/../../tools/with-xvfb.sh" "-screen 0 400x700x24" bash "$work/inner.sh" >"$work/inner.log" 2>&1 || true
grep -q '^case done' "$work/inner.log" || { cat "$work/inner.log" >&2; fail "the sheet in the window"; }
echo "window_sms_sheet: ok"
