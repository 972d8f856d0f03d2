"""Taps R1 on the Control screen of the real window under Xvfb (xdotool, after an idle pause) with
an SMS app registered, then Send on the compose sheet that opens, and prints when the switch's
first changed frame, the SMS app's start and the sheet's first changed frame after Send came, in
ms after the click on R1:

    sms_tap.py VEYROL WORK TOOLS_DIR STALL_MS

The session bus is a stand-in that takes connections and answers nothing for STALL_MS before it
closes them (a busy or slow bus; GIO connects to it when it starts the app, to say so). Prints
"<frame ms> <app started ms> <bus connected ms> <sheet frame ms>" (the bus -1 when nothing
connected), or a line beginning "FAIL"."""
import os
import shutil
import socket
import subprocess
import sys
import threading
import time

veyrol, work, tools, stall_ms = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
xdg = os.path.join(work, "xdg")
apps = os.path.join(xdg, "data", "applications")
os.makedirs(apps, exist_ok=True)
os.makedirs(os.path.join(xdg, "config"), exist_ok=True)
record = os.path.join(work, "record")
with open(record, "w") as f:
    f.write('#!/bin/sh\ndate +%%s%%N > "%s/started.part" && mv "%s/started.part" "%s/started"\n' % (work, work, work))
os.chmod(record, 0o755)
with open(os.path.join(apps, "veyrol-tap-sms.desktop"), "w") as f:
    f.write("[Desktop Entry]\nType=Application\nName=Tap SMS\nExec=%s %%u\nMimeType=x-scheme-handler/sms;\n"
            "NoDisplay=true\n" % record)
with open(os.path.join(xdg, "config", "mimeapps.list"), "w") as f:
    f.write("[Default Applications]\nx-scheme-handler/sms=veyrol-tap-sms.desktop\n")

bus_path = os.path.join(work, "bus")
try:
    os.remove(bus_path)
except FileNotFoundError:
    pass
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(bus_path)
server.listen(8)
connected = []


def serve():
    while True:
        try:
            conn, _ = server.accept()
        except OSError:
            return
        connected.append(time.time_ns())
        threading.Timer(stall_ms / 1000, conn.close).start()


threading.Thread(target=serve, daemon=True).start()

env = dict(os.environ, XDG_DATA_HOME=os.path.join(xdg, "data"), XDG_DATA_DIRS=os.path.join(xdg, "data"),
           XDG_CONFIG_HOME=os.path.join(xdg, "config"), XDG_CONFIG_DIRS=os.path.join(xdg, "config"),
           DBUS_SESSION_BUS_ADDRESS="unix:path=" + bus_path)
data = os.path.join(work, "data")
shutil.rmtree(data, ignore_errors=True)
os.makedirs(data, mode=0o700)
with open(os.path.join(data, "settings.json"), "w") as f:
    f.write('{"iotSimNo":"+49 170 1234"}')
started_file = os.path.join(work, "started")
if os.path.exists(started_file):
    os.remove(started_file)
app = subprocess.Popen([veyrol, "--scale", "1", "--sms=handler", "--data-dir", data], env=env, stdout=subprocess.DEVNULL,
                       stderr=open(os.path.join(work, "app.log"), "w"))


def fail(message):
    print("FAIL " + message)
    app.kill()
    sys.exit(0)


def watcher(seconds, points):
    return subprocess.Popen(["python3", os.path.join(tools, "x11-watch-pixels.py"), "root", str(seconds)] + points,
                            stdout=subprocess.PIPE, text=True)


def wait_for_change(points, seconds, away_from=None):
    """The first line whose colour differs from the point's first (or from away_from)."""
    w = watcher(seconds, points)
    first = {}
    for line in w.stdout:
        t, name, colour = line.split()
        if name not in first:
            first[name] = colour
            if away_from is None or colour in away_from:
                continue
        if colour != first[name] and (away_from is None or colour not in away_from):
            w.kill()
            w.wait()
            return int(t)
    w.wait()
    return None


# Home is up once the tab bar's place is neither black nor the splash's white (30 s, a loaded machine).
if wait_for_change(["tabs=20,560"], 30, away_from=("ffffff", "000000")) is None:
    fail("Home never came")
time.sleep(0.5)  # Home's fade
# The Control tab: tab 2 of 6 across 320 units, 25 above the bottom of 568.
subprocess.run(["xdotool", "mousemove", "80", "543", "click", "1"], check=True)
if wait_for_change(["r1=38,228"], 30) is None:
    fail("the Control screen never came")
time.sleep(1.0)  # the fade, then the idle pause
# R1's switch, at 0.12 of 320 across and 228 down: its knob's travel changes these points.
w = watcher(30, ["a=30,228", "b=38,228", "c=46,228"])
first = {}
while len(first) < 3:
    t, name, colour = w.stdout.readline().split()
    first[name] = colour
clicked = time.time_ns()
subprocess.run(["xdotool", "mousemove", "38", "228", "click", "1"], check=True)
changed = None
for line in w.stdout:
    t, name, colour = line.split()
    if colour != first[name]:
        changed = int(t)
        break
w.kill()
w.wait()
if changed is None:
    fail("the switch never moved")
# The compose sheet is open: after an idle pause, Send (at scale 1, no window manager). The text
# box loses its frame as "Sending…" comes; the SMS app is started meanwhile. The points are on
# the box's frame, top and left, a pixel either side.
time.sleep(0.6)
points = ["top=160,272", "top2=160,273", "left=24,285", "left2=25,285"]
w = watcher(30, points)
before = {}
while len(before) < len(points):
    t, name, colour = w.stdout.readline().split()
    before[name] = colour
subprocess.run(["xdotool", "mousemove", "232", "347", "click", "1"], check=True)
sheet = None
for line in w.stdout:
    t, name, colour = line.split()
    if colour != before[name]:
        sheet = int(t)
        break
w.kill()
w.wait()
if sheet is None:
    fail("the sheet did not change after Send")
deadline = time.monotonic() + 30 + stall_ms / 1000
while not os.path.exists(started_file) and time.monotonic() < deadline:
    time.sleep(0.02)
if not os.path.exists(started_file):
    fail("the SMS app was never started")
started = int(open(started_file).read())
app.terminate()
app.wait()
server.close()
bus = (connected[0] - clicked) // 1000000 if connected else -1
print("%d %d %d %d" % ((changed - clicked) // 1000000, (started - clicked) // 1000000, bus, (sheet - clicked) // 1000000))
