#!/usr/bin/python3
"""The focus ring against what lies around it, from screenshots of the real window: for each
stop (the chosen level segment, the tab bar, the map type selector, Data's editing panel) the
ring is found by its inner tone, and every background pixel just outside it and just inside it
must stand out by at least 3:1 from one of the ring's tones drawn next to it. Driven by real X
keys (xdotool) after an idle pause; the app's script channel names the focus.
  ring_contrast.py VEYROL WORK [control|map|data]   (the stops of one screen; every stop without it)"""
import os
import subprocess
import sys
import time

veyrol, work = sys.argv[1], sys.argv[2]
part = sys.argv[3] if len(sys.argv) > 3 else "all"
if part not in ("all", "control", "map", "data"):
    print("ring contrast: no part %s" % part)
    sys.exit(2)
INNER = (13, 51, 140)


def fail(why):
    print("ring contrast: " + why)
    sys.exit(1)


def luminance(c):
    def lin(v):
        v /= 255
        return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4
    return 0.2126 * lin(c[0]) + 0.7152 * lin(c[1]) + 0.0722 * lin(c[2])


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


app = subprocess.Popen([veyrol, "--script", "--scale", "1", "--data-dir", os.path.join(work, "data")],
                       stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)
os.set_blocking(app.stdout.fileno(), False)
transcript = []


def read():
    while True:
        line = app.stdout.readline()
        if not line:
            return
        transcript.append(line.rstrip("\n"))


def send(*lines):
    app.stdin.write("".join(l + "\n" for l in lines))
    app.stdin.flush()


def wait_line(test, timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        read()
        if any(test(l) for l in transcript):
            return True
        if app.poll() is not None:
            fail("the app ended early")
        time.sleep(0.05)
    return False


def focus_is(what):
    """Asks for a dump; true once the last focus line dumped starts with what."""
    transcript.clear()
    send("wait 100", "dump")
    if not wait_line(lambda l: l.startswith("focus ") or l == "dump end"):
        return False
    focus = [l for l in transcript if l.startswith("focus ")]
    return bool(focus) and focus[-1].startswith(what)


def key(name):
    time.sleep(0.5)  # an idle pause, as a person's keys come
    subprocess.run(["xdotool", "key", name], check=True)


def key_until(name, what, tries=25):
    for _ in range(tries):
        key(name)
        if focus_is(what):
            return
        # Tab out of Map's empty address field looks it up: no geocoder here, and an alert says
        # so, opening on its button; Return answers it.
        if focus_is('focus button "Okay"'):
            key("Return")
    fail("%s never brought %s (focus: %s)" % (name, what, [l for l in transcript if l.startswith("focus") or l.startswith("@alert")]))


send('until "@scene \\"menu\\""')
if not wait_line(lambda l: l == '@scene "menu"'):
    fail("Home never came")
win = subprocess.run(["xdotool", "search", "--name", "^Veyrol$"], capture_output=True, text=True).stdout.split()
if not win:
    fail("no window")
geometry = dict(l.split("=") for l in subprocess.run(["xdotool", "getwindowgeometry", "--shell", win[0]],
                                                      capture_output=True, text=True).stdout.split())
X, Y, W, H = (int(geometry[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
subprocess.run(["xdotool", "mousemove", "--window", win[0], "160", "30"], check=True)


def screenshot():
    ppm = subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (W, H, X, Y), "+repage",
                          "-depth", "8", "ppm:-"], capture_output=True, check=True).stdout
    # P6 header: magic, width, height, maxval, then the pixels.
    fields, at = [], 0
    while len(fields) < 4:
        while ppm[at:at + 1].isspace():
            at += 1
        start = at
        while not ppm[at:at + 1].isspace():
            at += 1
        fields.append(ppm[start:at])
    at += 1
    w, h = int(fields[1]), int(fields[2])
    return w, h, ppm[at:]


def ring_fault(stop):
    """None when the ring shows with contrast all round, else what is wrong."""
    w, h, px = screenshot()

    def pixel(x, y):
        i = 3 * (y * w + x)
        return tuple(px[i:i + 3])
    inner = [(x, y) for y in range(h) for x in range(w) if pixel(x, y) == INNER]
    if len(inner) < 40:
        return "%s: no ring drawn (%d pixels of its inner tone)" % (stop, len(inner))
    x0, x1 = min(x for x, _ in inner), max(x for x, _ in inner)
    y0, y1 = min(y for _, y in inner), max(y for _, y in inner)
    worst = (99, None)
    # Along the top and bottom edges (the corners left out): from the ring's outer row outwards
    # and its inner row inwards, the first pixel that is neither of its tones is the background.
    for x in range(x0 + 6, x1 - 5, 3):
        top = [y for y in range(y0, y0 + 4) if pixel(x, y) == INNER]
        bottom = [y for y in range(y1 - 3, y1 + 1) if pixel(x, y) == INNER]
        if not top or not bottom:
            continue
        for y, step in ((top[0], -1), (bottom[-1], 1), (top[-1], 1), (bottom[0], -1)):
            tones, yy = [], y
            while 0 <= yy < h and (pixel(x, yy) == INNER or pixel(x, yy) == (255, 255, 255)) and abs(yy - y) < 6:
                tones.append(pixel(x, yy))
                yy += step
            if not (0 <= yy < h) or not tones:
                continue
            background = pixel(x, yy)
            best = max(contrast(t, background) for t in set(tones))
            if best < worst[0]:
                worst = (best, (x, yy, background))
    if worst[0] < 3:
        if os.environ.get("RING_SHOT"):
            subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (W, H, X, Y), "+repage",
                            os.environ["RING_SHOT"]])
        return "%s: the ring stands out by only %.2f:1 from %s at %s" % (stop, worst[0], worst[1][2], worst[1][:2])
    return None


def check(stop):
    last = [None]
    end = time.time() + 10
    while time.time() < end:
        last[0] = ring_fault(stop)
        if last[0] is None:
            return
        time.sleep(0.2)
    fail(last[0])


checked = []
if part in ("all", "control"):
    send("tab 2")
    wait_line(lambda l: l == '@scene "control"')
    key_until("Tab", 'focus segment "Lvl')
    check("the chosen level segment")
    key_until("shift+Tab", 'focus tab "Control"')
    check("the tab bar")
    checked += ["the level selector", "the tab bar"]
    transcript.clear()
if part in ("all", "map"):
    send("tab 4")
    wait_line(lambda l: l == '@scene "mapscene"')
    key_until("Tab", 'focus segment "Standard"')
    check("the map type selector")
    checked.append("the map type selector")
if part in ("all", "data"):
    send("tab 5")
    wait_line(lambda l: l == '@scene "database"')
    key_until("Tab", 'focus button "Save"')
    check("Data's editing panel")
    checked.append("Data's editing panel")
send("quit")
app.wait(timeout=20)
print("ring contrast: at least 3:1 around the ring on " + ", ".join(checked))
