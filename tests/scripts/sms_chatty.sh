#!/usr/bin/env bash
# The SMS app of Phosh, Debian's chatty, answering the app's sms: links (--sms=handler: with the
# modem there the app would send through it itself): the handler lookup finds
# its desktop entry (sm.puri.Chatty.desktop, x-scheme-handler/sms) among the machine's and starts
# it with the URI; chatty, on a modem of the test's own (a stand-in for ModemManager on a system
# bus of the test's own) and an X server of its own, opens the conversation with the number the
# owner stored, whatever blanks, dashes, dots or parentheses it was typed with; a message typed
# there goes to the modem for exactly that number. The stored number stays as typed.
set -euo pipefail
veyrol=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$here/lib/transcript.sh"
. "$here/lib/system_bus.sh"
for tool in chatty Xvfb xdotool dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 0; }
done
/usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null || { echo "skipped: python3-gi is missing"; exit 0; }
[[ -f /usr/share/applications/sm.puri.Chatty.desktop ]] || { echo "skipped: chatty has no desktop entry"; exit 0; }

work=$(mktemp -d)
system_bus_pid=
modem=
trap '[[ -n $modem ]] && kill "$modem" 2>/dev/null; [[ -n $system_bus_pid ]] && kill "$system_bus_pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
probe=$(printf 'quit\n' | XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen "$veyrol" --script --data-dir "$work/probe" 2>&1 || true)
if grep -q 'has no window' <<<"$probe"; then
  echo "this build has no window; nothing to check"
  exit 0
fi

start_system_bus "$work" "<policy user=\"$(id -un)\"><allow own=\"org.freedesktop.ModemManager1\"/></policy>
  <policy context=\"default\"><allow send_destination=\"org.freedesktop.ModemManager1\"/></policy>"
/usr/bin/python3 "$here/lib/fake_modem.py" >"$work/modem.log" 2>&1 &
modem=$!
for _ in $(seq 400); do
  grep -q 'modem ready' "$work/modem.log" && break
  sleep 0.05
done
grep -q 'modem ready' "$work/modem.log" || fail "the modem stand-in did not start: $(cat "$work/modem.log")"

# One case: the app on the X server (offscreen itself, chatty on the server) and a session bus
# of its own; the number typed on Settings, the parking message sent from Control; then a reply
# typed into chatty's conversation.
cat >"$work/inner.sh" <<'INNER'
set -euo pipefail
cd "$CASE"
fail() { echo "FAIL: $1"; exit 1; }
# wait_for FILE TEXT: a line of FILE holds TEXT, at most 30 s.
wait_for() {
  for _ in $(seq 600); do
    grep -qF -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.05
  done
  fail "no \"$2\" in $1: $(grep -v '^$' "$1" 2>/dev/null | tail -n 5)"
}
printf '%s\n' 'wait 1750' 'tab 3' 'wait 300' 'row 2' 'edit numberField' "type \"$NUMBER\"" 'submit' \
  'tab 2' 'wait 300' 'tap "Lvl 3"' 'alert "Send"' 'until "Message copied"' 'quit' |
  QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software G_MESSAGES_DEBUG=all "$VEYROL" --script --sms=handler --data-dir "$CASE/data" \
    >app.out 2>app.err || fail "veyrol ended with $?: $(tail -n 5 app.err)"
# chatty has found the modem (the app gives it neither its input nor its output, so it is
# watched from the modem's side); its conversation opens from the link.
wait_for "$MODEM_LOG" 'managed objects asked'
# No window manager: the keyboard goes to the window under the pointer, chatty's conversation
# with its message field focused. Keys sent before the field is on screen are lost (a message
# may go out cut short): typed again until the whole message reaches the modem.
xdotool mousemove 180 300
for _ in 1 2 3 4 5 6; do
  xdotool type --delay 50 'on my way'
  xdotool key Return
  for _ in $(seq 100); do
    grep -q "create number=.* text='on my way'$" "$MODEM_LOG" && break 2
    sleep 0.05
  done
done
wait_for "$MODEM_LOG" "text='on my way'"
echo "case done"
INNER

# run_case NAME NUMBER_TYPED NUMBER_AT_MODEM
run_case() {
  local case=$work/$1
  mkdir -p "$case/home/config/glib-2.0/settings" "$case/home/share" "$case/home/cache"
  # Return sends in chatty, as the keyboard's Enter does on a phone.
  printf '[sm/puri/Chatty]\nreturn-sends-message=true\n' >"$case/home/config/glib-2.0/settings/keyfile"
  : >"$work/modem.log.$1"
  tail -n 0 -f "$work/modem.log" >"$work/modem.log.$1" &
  local tail_pid=$!
  local status=0
  env -u DISPLAY -u WAYLAND_DISPLAY CASE="$case" VEYROL="$veyrol" NUMBER="$2" MODEM_LOG="$work/modem.log.$1" \
    HOME="$case/home" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$case/home/config" \
    XDG_DATA_HOME="$case/home/share" XDG_CACHE_HOME="$case/home/cache" GSETTINGS_BACKEND=keyfile \
    NO_AT_BRIDGE=1 timeout 120 dbus-run-session -- "$root/tools/with-xvfb.sh" "-screen 0 720x1440x24" \
    bash "$work/inner.sh" >"$case/inner.log" 2>&1 || status=$?
  kill "$tail_pid" 2>/dev/null || true
  grep -q '^case done' "$case/inner.log" || {
    grep '^FAIL' "$case/inner.log" >&2 || tail -n 20 "$case/inner.log" >&2
    fail "$1: chatty did not answer the link (status $status)"
  }
  grep -qF "@sms shown=yes to=\"$2\" body=\"Parked at Level 3 at " "$case/app.out" ||
    fail "$1: no parking message to the number as typed: $(grep '^@' "$case/app.out" | tail -n 5)"
  grep -qF "\"parkingUpdateNo\":\"$2\"" "$case/data/settings.json" ||
    fail "$1: the stored number is not as typed: $(cat "$case/data/settings.json")"
  grep -qxF "create number='$3' text='on my way'" "$work/modem.log.$1" ||
    fail "$1: chatty sent to another number than $3: $(cat "$work/modem.log.$1")"
}

run_case blanks '+44 7700 900001' '+447700900001'
run_case dashes '+44-7700-900002' '+447700900002'
run_case parentheses_dots '+44 (7700) 900.003' '+447700900003'
echo "sms_chatty: ok"
