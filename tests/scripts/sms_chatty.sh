#!/usr/bin/env bash
# The SMS app of Phosh, Debian's chatty, answering the app's sms: links: the handler lookup finds
# its desktop entry (sm.puri.Chatty.desktop, x-scheme-handler/sms) among the machine's and starts
# it with the URI; chatty, on a modem of the test's own (a stand-in for ModemManager on a system
# bus of the test's own) and an X server of its own, opens the conversation with the number the
# owner stored, whatever blanks, dashes, dots or parentheses it was typed with; a message typed
# there goes to the modem for exactly that number. The stored number stays as typed.
# chatty runs before the app hands over the link, and the link goes only once chatty's account
# has read the modem's SIM: chatty drops a link that comes before (for good; its first start
# makes a history database, slow on a busy machine). A phone's chatty runs from the session's
# start; the app itself does not lean on this.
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
deadline=$((SECONDS + 60))
until grep -q 'modem ready' "$work/modem.log"; do
  ((SECONDS < deadline)) || fail "the modem stand-in did not start within 60 s: $(cat "$work/modem.log")"
  sleep 0.05
done

# One case: the app on the X server (offscreen itself, chatty on the server) and a session bus
# of its own; the number typed on Settings, the parking message sent from Control; then a reply
# typed into chatty's conversation.
cat >"$work/inner.sh" <<'INNER'
set -euo pipefail
cd "$CASE"
chatty=
trap '[[ -n $chatty ]] && kill "$chatty" 2>/dev/null; true' EXIT
fail() {
  echo "FAIL: $1"
  echo "--- chatty's log:"
  grep -v '^$' chatty.log 2>/dev/null | tail -n 30
  exit 1
}
# wait_for SECONDS FILE TEXT: a line of FILE holds TEXT within SECONDS of real time; chatty must
# stay up meanwhile.
wait_for() {
  local deadline=$((SECONDS + $1))
  until grep -qF -- "$3" "$2" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "no \"$3\" in $2 within $1 s: $(grep -v '^$' "$2" 2>/dev/null | tail -n 5)"
    kill -0 "$chatty" 2>/dev/null || fail "chatty ended"
    sleep 0.05
  done
}
G_MESSAGES_DEBUG=all chatty -v >chatty.log 2>&1 &
chatty=$!
# Its account has found the modem and read the SIM (the number's country comes from there).
wait_for 90 "$MODEM_LOG" 'sim read'
printf '%s\n' 'wait 1750' 'tab 3' 'wait 300' 'row 2' 'edit numberField' "type \"$NUMBER\"" 'submit' \
  'tab 2' 'wait 300' 'tap "Lvl 3"' 'until "@sms" 60000' 'quit' |
  QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software G_MESSAGES_DEBUG=all "$VEYROL" --script --data-dir "$CASE/data" \
    >app.out 2>app.err || fail "veyrol ended with $?: $(tail -n 5 app.err)"
# No window manager: the keyboard goes to the window under the pointer, chatty's conversation
# with its message field focused. Keys sent before the field is on screen are lost (a message
# may go out cut short): typed again, for at most a minute, until the whole message reaches the
# modem.
xdotool mousemove 180 300
deadline=$((SECONDS + 60))
until grep -q "create number=.* text='on my way'$" "$MODEM_LOG"; do
  ((SECONDS < deadline)) || fail "no conversation took the message within 60 s (the modem saw: $(tail -n 5 "$MODEM_LOG"))"
  kill -0 "$chatty" 2>/dev/null || fail "chatty ended"
  xdotool type --delay 50 'on my way'
  xdotool key Return
  sleep 1
done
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
    NO_AT_BRIDGE=1 timeout 200 dbus-run-session -- "$root/tools/with-xvfb.sh" "-screen 0 720x1440x24" \
    bash "$work/inner.sh" >"$case/inner.log" 2>&1 || status=$?
  kill "$tail_pid" 2>/dev/null || true
  grep -q '^case done' "$case/inner.log" || {
    sed -n '/^FAIL/,$p' "$case/inner.log" | grep . >&2 || tail -n 30 "$case/inner.log" >&2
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
