#!/usr/bin/env bash
# Which way the window sends a message, and what the compose sheet says when it cannot: --sms=auto
# (the default) sends through ModemManager's modem when ModemManager offers one and hands the text
# to the SMS app otherwise, --sms=modem always through ModemManager, --sms=handler always to the
# SMS app; the console says which way and why. ModemManager is a stand-in on a system bus of the
# test's own that answers as told: no modem, no SIM, not registered, a refusal of Create, no
# answer within 30 s. A message that did not go keeps its text in the sheet.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/window_probe.sh"
veyrol=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib/transcript.sh"
. "$here/lib/system_bus.sh"
. "$here/lib/modem.sh"
need_tools dbus-daemon
/usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null || { echo "skipped: python3-gi is missing"; exit 0; }
work=$(mktemp -d)
system_bus_pid= modem=
trap '[[ -n $modem ]] && kill "$modem" 2>/dev/null; [[ -n $system_bus_pid ]] && kill "$system_bus_pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
need_window "$veyrol" "$work/runtime"

status=0
"$veyrol" --sms=carrier-pigeon --headless </dev/null >/dev/null 2>"$work/bad.err" || status=$?
[[ $status == 2 ]] && grep -qF -- '--sms needs modem, handler or auto' "$work/bad.err" || fail "a bad --sms: status $status"

start_system_bus "$work" "<policy user=\"$(id -un)\"><allow own=\"org.freedesktop.ModemManager1\"/></policy>
  <policy context=\"default\"><allow send_destination=\"org.freedesktop.ModemManager1\"/></policy>"

# An SMS app of the test's own, the default for sms: links, that writes what it was given.
mkdir -p "$work/xdg/data/applications" "$work/xdg/config" "$work/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"%s/handler.got"\n' "$work" >"$work/bin/handler"
chmod 755 "$work/bin/handler"
printf '[Desktop Entry]\nType=Application\nName=Test SMS\nExec=%s %%u\nMimeType=x-scheme-handler/sms;\nNoDisplay=true\n' \
  "$work/bin/handler" >"$work/xdg/data/applications/veyrol-test-sms.desktop"
printf '[Default Applications]\nx-scheme-handler/sms=veyrol-test-sms.desktop\n' >"$work/xdg/config/mimeapps.list"
no_handler=$work/none
mkdir -p "$no_handler"

start_modem() {  # start_modem CONTROL_JSON
  printf '%s' "$1" >"$work/control.json"
  start_fake_modem "$work/modem.log" --control "$work/control.json" || fail "no modem stand-in"
}
stop_modem() {
  if [[ -n $modem ]]; then kill "$modem"; wait "$modem" 2>/dev/null || true; modem=; fi
}

# run_case NAME "ARGS" MODEM_CONTROL|none XDG_DATA STATUS STDERR_LINE: R1 on, Send, the sheet's
# answer; the status line the sheet shows after Send and the console's line about the way.
run_case() {
  local name=$1 args=$2 control=$3 xdg=$4 expected=$5 way=$6
  rm -f "$work/handler.got"
  [[ $control == none ]] || start_modem "$control"
  local out until="until \"status=\\\"$expected\" 40000"
  [[ $expected == closed ]] && until='until "@sheet closed" 40000'
  # shellcheck disable=SC2086
  out=$(printf '%s\n' 'until "@scene \"menu\""' 'tab 2' 'until "@scene \"control\""' 'switch r1 on' \
      'alert "Send"' "$until" 'quit' |
    QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software XDG_RUNTIME_DIR="$work/runtime" \
    XDG_DATA_HOME="$xdg" XDG_DATA_DIRS="$xdg" XDG_CONFIG_HOME="$work/xdg/config" XDG_CONFIG_DIRS="$work/xdg/config" \
    timeout 120 "$veyrol" --script $args --data-dir "$work/$name" 2>"$work/$name.err") || true
  stop_modem
  grep -q '^@send to="+44 (7700) 900.001" body="r1on"$' <<<"$out" || { printf '%s\n' "$out" >&2; fail "$name: Send sent nothing"; }
  if [[ $expected == closed ]]; then
    grep -qxF '@sheet closed' <<<"$out" || { printf '%s\n' "$out" >&2; fail "$name: the sheet stayed"; }
  else
    grep -qxF "@sheet to=\"+44 (7700) 900.001\" body=\"r1on\" status=\"$expected\"$( [[ $expected == Sent. ]] && echo ' buttons="OK"' || echo ' buttons="Cancel|Send"')" <<<"$out" ||
      { grep '^@sheet' <<<"$out" >&2; fail "$name: the sheet did not say $expected"; }
  fi
  grep -qxF "$way" "$work/$name.err" || { cat "$work/$name.err" >&2; fail "$name: the console did not say: $way"; }
  echo "$name: $expected"
}
mkdir -p "$work"/{auto_modem,auto_handler,modem_no_manager,modem_no_sim,modem_not_registered,modem_refused,modem_silent,handler_beside_modem}
for d in "$work"/*/; do
  printf '{"iotSimNo":"+44 (7700) 900.001"}' >"$d/settings.json" 2>/dev/null || true
done

registered='{}'
modem_way='veyrol: SMS through ModemManager (--sms=modem)'
run_case auto_modem "" "$registered" "$no_handler" Sent. \
  "veyrol: SMS through ModemManager's modem /org/freedesktop/ModemManager1/Modem/0 (--sms=auto: ModemManager offers it)"
grep -qxF 'send path=/org/freedesktop/ModemManager1/SMS/0 number="+447700900001" text="r1on"' "$work/modem.log" ||
  fail "auto_modem: the modem got: $(cat "$work/modem.log")"
run_case auto_handler "" none "$work/xdg/data" closed \
  'veyrol: SMS handed to the SMS app (--sms=auto: ModemManager is not running)'
grep -qxF 'sms:+447700900001?body=r1on' "$work/handler.got" || fail "auto_handler: the SMS app got $(cat "$work/handler.got" 2>/dev/null)"
run_case modem_no_manager "--sms=modem" none "$no_handler" 'Not sent: ModemManager is not running' "$modem_way"
run_case modem_no_sim "--sms modem" '{"sim": false}' "$no_handler" 'Not sent: no SIM in the modem' "$modem_way"
run_case modem_not_registered "--sms=modem" '{"state": 6}' "$no_handler" \
  'Not sent: the modem is not registered on a network' "$modem_way"
run_case modem_refused "--sms=modem" \
  '{"create": ["org.freedesktop.ModemManager1.Error.Core.Unsupported", "Cannot create SMS: storage full"]}' \
  "$no_handler" 'Not sent: Cannot create SMS: storage full' "$modem_way"
run_case modem_silent "--sms=modem" '{"send_delay": 45}' "$no_handler" \
  'Not sent: ModemManager did not answer within 30 s' "$modem_way"
run_case handler_beside_modem "--sms=handler" "$registered" "$work/xdg/data" closed \
  'veyrol: SMS handed to the SMS app (--sms=handler)'
grep -q '^send path=' "$work/modem.log" && fail "handler_beside_modem: the modem was used"
grep -qxF 'sms:+447700900001?body=r1on' "$work/handler.got" || fail "handler_beside_modem: the SMS app got nothing"
echo "sms_paths: ok"
