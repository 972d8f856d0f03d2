"""The Data screen with a long notebook value, in the real window under Xvfb with real input
(xdotool, after idle pauses): a tap on the value's row, a tap on another row, a tap on the Home
tab. Prints the ms from each click to the first frame it changed (the status line, the status
line, the tab bar), or a line beginning "FAIL" when a frame did not come within the deadline:

    long_value_tap.py VEYROL WORK TOOLS_DIR BYTES LINE_LENGTH [DEADLINE_S]

The value is BYTES long, in lines of LINE_LENGTH characters (0: one line)."""
import json
import os
import shutil
import subprocess
import sys
import time

veyrol, work, tools = sys.argv[1], sys.argv[2], sys.argv[3]
size, line_length = int(sys.argv[4]), int(sys.argv[5])
deadline_s = float(sys.argv[6]) if len(sys.argv) > 6 else 60
data = os.path.join(work, "data")
shutil.rmtree(data, ignore_errors=True)
os.makedirs(data, mode=0o700)
if line_length:
    line = ("0123456789" * (line_length // 10 + 1))[: line_length - 1] + "\n"
    value = line * (size // line_length)
else:
    value = "x" * size
with open(os.path.join(data, "data.json"), "w") as f:
    json.dump({"Big": value, "keys": {"1": "sample Key", "sample Key": "sample Key", "2": "Big", "Big": "Big"},
               "defaults": {"keys": ["sample Key"], "sample Key": "Sample Value"}}, f)
with open(os.path.join(data, "settings.json"), "w") as f:
    f.write('{"debugMode":false}')
app = subprocess.Popen([veyrol, "--scale", "1", "--data-dir", data], stdout=subprocess.DEVNULL,
                       stderr=open(os.path.join(work, "app.log"), "w"))


def finish(text):
    print(text)
    app.kill()
    app.wait()
    sys.exit(0)


def watcher(seconds, points):
    w = subprocess.Popen(["python3", os.path.join(tools, "x11-watch-pixels.py"), "root", str(seconds)] + points,
                         stdout=subprocess.PIPE, text=True)
    first = {}
    while len(first) < len(points):
        parts = w.stdout.readline().split()
        if not parts:
            break
        first[parts[1]] = parts[2]
    return w, first


def click_and_time(x, y, points, seconds):
    """Clicks at (x, y) and answers the ms to the first change at any of the points, or None."""
    w, first = watcher(seconds, points)
    clicked = time.time_ns()
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)
    for line in w.stdout:
        t, name, colour = line.split()
        if colour != first[name]:
            w.kill()
            w.wait()
            return (int(t) - clicked) // 1000000
    w.wait()
    return None


def wait_change(points, seconds, away_from):
    w, first = watcher(seconds, points)
    if any(c not in away_from for c in first.values()):
        w.kill()
        w.wait()
        return True
    for line in w.stdout:
        if line.split()[2] not in away_from:
            w.kill()
            w.wait()
            return True
    return False


if not wait_change(["tabs=20,560"], 60, ("ffffff", "000000")):
    finish("FAIL Home never came")
time.sleep(0.5)
# The Data tab: tab 5 of 6 across 320 units, 25 above the bottom of 568.
if click_and_time(240, 543, ["tab=240,525"], 30) is None:
    finish("FAIL the Data tab never answered")
time.sleep(1.5)  # the fade, the native fields, then the idle pause
title = ["t%d=%d,40" % (x, x) for x in range(40, 300, 12)]
tabs = ["h%d=%d,530" % (x, x) for x in range(10, 60, 6)]
figures = []
# The long value's row (the first), then the sample's (the third; the key list's is blank).
for x, y, points in ((160, 85, title), (160, 145, title), (26, 543, tabs)):
    took = click_and_time(x, y, points, deadline_s)
    if took is None:
        finish("FAIL no frame within %d s of the click at %d,%d (after %s)" % (deadline_s, x, y, figures))
    figures.append(took)
    time.sleep(0.6)  # an idle pause between taps
finish(" ".join(str(f) for f in figures))
