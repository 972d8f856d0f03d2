#!/usr/bin/env bash
# The press on the compose sheet's "Send" to ModemManager's Send call, with the real binary in its
# window (offscreen) and the ModemManager stand-in of the tests on a system bus of this script's
# own: ROUNDS messages (R1 flipped on and off), each timed from the moment the press is written to
# the window's script input to the moment the stand-in is called (both on CLOCK_MONOTONIC). The
# interval holds the driver reading the press, the sheet's answer, libmm-glib's Create and the
# Send call on the bus. min / median / max in milliseconds. (The window's script input runs the
# event loop only while a command runs, so the press goes with the wait for its answer.)
#
#   tools/bench-sms-send.sh [BUILD_DIR]     (default build; ROUNDS=20)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
rounds="${ROUNDS:-20}"
veyrol="$build/veyrol"
[ -x "$veyrol" ] || { echo "bench-sms-send: build $veyrol first" >&2; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/bench-sms.XXXXXX")"
system_bus_pid= modem=
trap '[[ -n $modem ]] && kill "$modem" 2>/dev/null; [[ -n $system_bus_pid ]] && kill "$system_bus_pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
. tests/scripts/lib/system_bus.sh
. tests/scripts/lib/modem.sh
start_system_bus "$work" "<policy user=\"$(id -un)\"><allow own=\"org.freedesktop.ModemManager1\"/></policy>
  <policy context=\"default\"><allow send_destination=\"org.freedesktop.ModemManager1\"/></policy>"
start_fake_modem "$work/modem.log" --times

VEYROL="$veyrol" WORK="$work" ROUNDS="$rounds" XDG_RUNTIME_DIR="$work/runtime" /usr/bin/python3 - <<'PY'
import os, subprocess, sys, time
work, rounds = os.environ["WORK"], int(os.environ["ROUNDS"])
env = dict(os.environ, QT_QPA_PLATFORM="offscreen", QT_QUICK_BACKEND="software")
app = subprocess.Popen([os.environ["VEYROL"], "--script", "--data-dir", work + "/data"], stdin=subprocess.PIPE,
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, text=True, bufsize=1)
def say(line): app.stdin.write(line + "\n"); app.stdin.flush()
def until(text, deadline=30):
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        line = app.stdout.readline()
        if text in line: return
    sys.exit("bench-sms-send: no line with " + text)
def modem_send_after(count, deadline=30):
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        times = [float(l.split()[2]) for l in open(work + "/modem.log") if l.startswith("send at ")]
        if len(times) >= count: return times[count - 1]
        time.sleep(0.001)
    sys.exit("bench-sms-send: the stand-in was not called: " + open(work + "/modem.log").read()[-500:])
say('until "@scene \\"menu\\""'); say("tab 2"); say('until "@scene \\"control\\""')
until('@scene "control"')
took = []
for n in range(1, rounds + 1):
    say("switch r1 " + ("on" if n % 2 else "off"))
    until('status="" buttons="Cancel|Send"')
    pressed = time.monotonic()
    # The window's event loop runs while a command runs, not while the driver waits for the
    # next line: the wait for the answer goes with the press.
    say('alert "Send"')
    say('until "status=\\"Sent.\\""')
    took.append((modem_send_after(n) - pressed) * 1000)
    until('status="Sent."')
    say('alert "OK"')
    until("@sheet closed")
say("quit")
app.wait(30)
took.sort()
median = took[len(took) // 2] if len(took) % 2 else (took[len(took) // 2 - 1] + took[len(took) // 2]) / 2
print("press on Send to ModemManager's Send, %d messages: min %.2f ms, median %.2f ms, max %.2f ms"
      % (len(took), took[0], median, took[-1]))
PY
