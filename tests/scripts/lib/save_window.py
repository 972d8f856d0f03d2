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
Without SHIM (ACTION "bench"): the tap is made as the save's write begins (its temp file is
there); prints "<frame ms> <save ms> <resident MB before> <peak MB during>" (the save from its
command to data.json replaced; the peak is the app's VmHWM, reset as the save begins).
Any failure prints a line beginning "FAIL"."""
import json
import os
import select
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
# "a note" is the first row, and a small value to edit (a value of megabytes in the box is the
# box's own matter).
record = {"defaults": {"keys": ["sample Key"], "sample Key": "Sample Value"},
          "keys": ["sample Key", "a note"] + ["key %d" % i for i in range(count)], "a note": "small"}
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


def memory_mb(field):
    with open("/proc/%d/status" % app.pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1]) // 1024
    return -1


def reset_peak():
    """From now on VmHWM is the peak since this call (the kernel's peak reset)."""
    with open("/proc/%d/clear_refs" % app.pid, "w") as f:
        f.write("5")


def landed():
    return os.stat(path).st_ino != original


class Watcher:
    """x11-watch-pixels.py's lines, each read with a deadline."""

    def __init__(self, seconds, points):
        self.process = subprocess.Popen(
            ["python3", os.path.join(tools, "x11-watch-pixels.py"), "root", str(seconds)] + points,
            stdout=subprocess.PIPE, bufsize=0)
        self.buffer = b""

    def line(self, seconds):
        """The next line's words, or None at the deadline or the end."""
        deadline = time.monotonic() + seconds
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.process.stdout], [], [], left)[0]:
                return None
            chunk = os.read(self.process.stdout.fileno(), 4096)
            if not chunk:
                return None
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode().split()

    def stop(self):
        self.process.kill()
        self.process.wait()


# The Data screen, its first row ("a note") in the box, typed into; the driver then lets time go
# by (real time in the window), so the event loop runs while the test acts.
send("wait 1750", "tab 5", "wait 800", "row 1", "edit valueBox", "type \"first\"", "endedit", "wait 1500",
     "clock")
# The title bar is teal on Data and blue on Home: the tap's first frame changes its colour.
w = Watcher(600, ["bar=20,20"])
line = w.line(60)
if not line:
    fail("the window never showed")
deadline = time.monotonic() + 120
while line[2] != "5e97a1":
    line = w.line(deadline - time.monotonic())
    if not line:
        fail("the Data screen never came")


def driver_idle():
    """The driver has run every line sent so far (the last, clock, writes the time)."""
    with open(os.path.join(work, "app.log"), "rb") as f:
        return b"\nclock " in f.read()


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
if not until(driver_idle, 120):
    fail("the driver never got through the first edit")
original = os.stat(path).st_ino
with open(path, "rb") as f:
    saved_first = json.loads(f.read()).get("a note")
if saved_first == "small":
    fail("the first save did not hold the edit")
resident_before = memory_mb("VmRSS")
reset_peak()
# The save measured: Save after one more edit.
send("edit valueBox", "type \" again\"", "tap #saveValButton", "wait 60000")
started = time.monotonic_ns()
# The tap goes once the save's write began: held in flight, or (no hold) its temp file there.
if shim and not until(lambda: os.path.exists(gate + ".held"), 120):
    fail("the save never reached the disk")
if not shim and not until(lambda: landed() or any(n.startswith(".data.json.tmp-") for n in os.listdir(data)), 120):
    fail("the save never began")
clicked = time.time_ns()
subprocess.run(["xdotool", "mousemove", "27", "543", "click", "1"], check=True)
frame = None
deadline = time.monotonic() + 60
while frame is None:
    line = w.line(deadline - time.monotonic())
    if not line:
        break
    if line[2] != "5e97a1":
        frame = (int(line[0]) - clicked) // 1000000
w.stop()
if frame is None:
    if shim:
        open(gate, "w").close()  # the app may end
    fail("the tap on Home did not change the window within 60 s" + (" while the write was held" if shim else ""))
landed_by_frame = 1 if landed() else 0


def first_value():
    with open(path, "rb") as f:
        try:
            return json.loads(f.read()).get("a note")
        except ValueError:
            fail("data.json does not decode")


if action == "bench":
    if not until(landed, 120):
        fail("the save never landed")
    save_ms = (time.monotonic_ns() - started) // 1000000
    print(frame, save_ms, resident_before, memory_mb("VmHWM"))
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
    print("old" if first_value() == saved_first else "new")
elif action == "term":
    app.send_signal(signal.SIGTERM)
    open(gate, "w").close()
    status = app.wait(120)
    print(status, "old" if first_value() == saved_first else "new")
