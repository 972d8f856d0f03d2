"""A save of a big notebook in the real window under Xvfb: the app is started on a notebook of MB
megabytes (values of 2 MB), the Data screen's first row is edited through the script driver and
saved, and then, with real input (xdotool), the Home tab is tapped.

    save_window.py VEYROL WORK MB ACTION [SHIM]

With SHIM (tests/scripts/lib/hold_fsync.c built), the write of data.json is held in flight until
the script lets it go; ACTION is then
  tap   the tap is made while the write is held; prints "<frame ms> <landed 0|1>": the tap's
        first frame after the click, and whether data.json held the new value by then
  kill  the app is killed (SIGKILL) while the write is held, or, "kill-after", just after it is
        let go; prints "old" or "new": what data.json holds afterwards
  term  SIGTERM while the write is held, then the write is let go; prints "<exit status> old|new"
Without SHIM (ACTION "bench"): the tap is made as the save starts; prints "<frame ms> <save ms>
<peak MB before> <peak MB after>" (the save from its command to data.json replaced; the peaks are
the app's VmHWM). Any failure prints a line beginning "FAIL"."""
import json
import os
import signal
import subprocess
import sys
import time

veyrol, work, mb, action = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
shim = sys.argv[5] if len(sys.argv) > 5 else ""
tools = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools")
data = os.path.join(work, "data")
os.makedirs(data, mode=0o700, exist_ok=True)
path = os.path.join(data, "data.json")
value = "v" * min(2 << 20, mb << 20)
count = max(1, (mb << 20) // len(value))
record = {"defaults": {"keys": ["sample Key"], "sample Key": "Sample Value"},
          "keys": ["sample Key"] + ["key %d" % i for i in range(count)]}
for i in range(count):
    record["key %d" % i] = value
with open(path, "w") as f:
    json.dump(record, f, separators=(",", ":"))
del record
original = os.stat(path).st_ino
gate = os.path.join(work, "gate")
for stale in (gate, gate + ".held"):
    if os.path.exists(stale):
        os.remove(stale)
env = dict(os.environ)
if shim:
    env.update(LD_PRELOAD=shim, VEYROL_HOLD_GATE=gate, VEYROL_HOLD_NAME=".data.json.tmp-")
log = open(os.path.join(work, "app.log"), "w")
app = subprocess.Popen([veyrol, "--scale", "1", "--script", "--data-dir", data], env=env, stdin=subprocess.PIPE,
                       stdout=log, stderr=log, text=True)


def fail(message):
    print("FAIL " + message)
    app.kill()
    app.wait()
    sys.exit(0)


def send(*lines):
    for line in lines:
        app.stdin.write(line + "\n")
    app.stdin.flush()


def until(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        if app.poll() is not None:
            return False
        time.sleep(0.005)
    return False


def peak_mb():
    with open("/proc/%d/status" % app.pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) // 1024
    return -1


def landed():
    return os.stat(path).st_ino != original


def watcher(seconds, points):
    return subprocess.Popen(["python3", os.path.join(tools, "x11-watch-pixels.py"), "root", str(seconds)] + points,
                            stdout=subprocess.PIPE, text=True)


# The Data screen, its first row ("key 0") in the box, typed into; the driver then lets time go
# by (real time in the window), so the event loop runs while the test acts.
send("wait 1750", "tab 5", "wait 800", "row 1", "edit valueBox", "type \"first\"", "endedit", "wait 1500")
# The title bar is teal on Data and blue on Home: the tap's first frame changes its colour.
w = watcher(240, ["bar=20,20"])
line = w.stdout.readline().split()
if not line:
    fail("the window never showed")
deadline = time.monotonic() + 120
while line[2] != "5e97a1":
    line = w.stdout.readline().split()
    if not line or time.monotonic() > deadline:
        fail("the Data screen never came")
# The box's own save, as the edit ended, comes first; it is let go at once.
if not until(lambda: landed() or os.path.exists(gate + ".held"), 120):
    fail("the first save never started")
if shim:
    open(gate, "w").close()
if not until(landed, 120):
    fail("the first save never landed")
if shim:
    os.remove(gate)
    os.remove(gate + ".held")
original = os.stat(path).st_ino
peak_before = peak_mb()
# The save measured: Save after one more edit.
send("edit valueBox", "type \" again\"", "tap #saveValButton", "wait 60000")
started = time.monotonic_ns()
if shim and not until(lambda: os.path.exists(gate + ".held"), 120):
    fail("the save never reached the disk")
clicked = time.time_ns()
subprocess.run(["xdotool", "mousemove", "27", "543", "click", "1"], check=True)
frame = None
for line in w.stdout:
    t, name, colour = line.split()
    if colour != "5e97a1":
        frame = (int(t) - clicked) // 1000000
        break
w.kill()
w.wait()
if frame is None:
    fail("the tap on Home never changed the window")
landed_by_frame = 1 if landed() else 0


def first_value():
    with open(path, "rb") as f:
        try:
            return json.loads(f.read()).get("key 0")
        except ValueError:
            fail("data.json does not decode")


if action == "bench":
    if not until(landed, 120):
        fail("the save never landed")
    save_ms = (time.monotonic_ns() - started) // 1000000
    print(frame, save_ms, peak_before, peak_mb())
    app.send_signal(signal.SIGTERM)
    app.wait(120)
elif action == "tap":
    print(frame, landed_by_frame)
    open(gate, "w").close()
    if not until(landed, 120):
        fail("the save never landed once let go")
    app.send_signal(signal.SIGTERM)
    app.wait(120)
elif action in ("kill", "kill-after"):
    if action == "kill-after":
        open(gate, "w").close()
    app.send_signal(signal.SIGKILL)
    app.wait(60)
    print("old" if first_value() == "first" else "new")
elif action == "term":
    app.send_signal(signal.SIGTERM)
    open(gate, "w").close()
    status = app.wait(120)
    print(status, "old" if first_value() == "first" else "new")
