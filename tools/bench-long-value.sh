#!/usr/bin/env bash
# A long notebook value on the Data screen, against the real binary:
#
#   offscreen  through the script driver (software scene graph): from sending `row 1` (a touch
#              of the value's row: press and release, each returning once its frame is drawn) to
#              its status line " Updating Big ... ", and to the next command's answer (`tab 1`)
#   Xvfb       real input (tests/scripts/lib/long_value_tap.py): from the click on the value's
#              row to the first changed frame of the status line, and from the click on the Home
#              tab (two taps later) to the first changed frame of the tab bar
#
#   tools/bench-long-value.sh VEYROL [RUNS] [DEADLINE_S]     (default 20 runs, 60 s)
#
# For 2 MB and 20 MB, on one line and in lines of 80 characters; median and worst of the runs
# in ms; a run that got no answer within the deadline counts as the deadline and is marked.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
veyrol=$(realpath "$1")
runs=${2:-20}
deadline=${3:-60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
/usr/bin/python3 - "$veyrol" "$work" "$here" "$runs" "$deadline" <<'PY'
import json, os, shutil, statistics, subprocess, sys, threading, time
veyrol, work, tools, runs, deadline = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), float(sys.argv[5])

def notebook(folder, size, line_length):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder, mode=0o700)
    if line_length:
        value = (("0123456789" * 9)[: line_length - 1] + "\n") * (size // line_length)
    else:
        value = "x" * size
    with open(os.path.join(folder, "data.json"), "w") as f:
        json.dump({"Big": value, "keys": {"1": "sample Key", "sample Key": "sample Key", "2": "Big", "Big": "Big"},
                   "defaults": {"keys": ["sample Key"], "sample Key": "Sample Value"}}, f)
    with open(os.path.join(folder, "settings.json"), "w") as f:
        f.write('{"debugMode":false}')

def offscreen(size, line_length):
    folder = os.path.join(work, "off")
    notebook(folder, size, line_length)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", QT_QUICK_BACKEND="software")
    p = subprocess.Popen([veyrol, "--script", "--data-dir", folder], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, env=env)
    seen, sent = {}, threading.Event()
    def read():
        for line in p.stdout:
            for key, prefix in (("scene", b'@scene "database"'), ("touch", b'@title " Updating Big'), ("next", b"@tab 1")):
                # "@tab 1" comes at start-up too: only the answer to the command sent counts.
                if key not in seen and line.startswith(prefix) and (key == "scene" or sent.is_set()):
                    seen[key] = time.perf_counter()
    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    # The driver runs the window only inside its commands: the fade and the fields come in the wait.
    p.stdin.write(b"wait 1800\ntab 5\nwait 1500\n"); p.stdin.flush()
    end = time.monotonic() + 60
    while "scene" not in seen and time.monotonic() < end: time.sleep(0.01)
    time.sleep(2.0)  # past the wait: the window then idles, waiting for the next line
    sent.set()
    start = time.perf_counter()
    p.stdin.write(b"row 1\ntab 1\n"); p.stdin.flush()
    end = time.monotonic() + deadline
    while "next" not in seen and time.monotonic() < end: time.sleep(0.005)
    p.kill(); p.wait()
    got = lambda k: (seen[k] - start) * 1000 if k in seen else None
    return got("touch"), got("next")

def xvfb(size, line_length):
    folder = os.path.join(work, "tap")
    shutil.rmtree(folder, ignore_errors=True); os.makedirs(folder)
    out = subprocess.run(["bash", os.path.join(tools, "with-xvfb.sh"), "-screen 0 720x1440x24", "python3",
                          os.path.join(tools, "..", "tests", "scripts", "lib", "long_value_tap.py"), veyrol, folder,
                          tools, str(size), str(line_length), str(deadline)], capture_output=True, text=True).stdout
    parts = out.split()
    if not parts or parts[0] == "FAIL":
        return None, None
    return float(parts[0]), float(parts[2])

def summary(values):
    missing = sum(v is None for v in values)
    real = [deadline * 1000 if v is None else v for v in values]
    mark = " (%d: none within %d s)" % (missing, deadline) if missing else ""
    return "median %7.0f worst %7.0f%s" % (statistics.median(real), max(real), mark)

print("%s, %d runs each (ms)" % (veyrol, runs))
for size, line_length, name in ((2000000, 0, "2 MB, one line"), (2000000, 80, "2 MB, lines of 80"),
                                (20000000, 0, "20 MB, one line"), (20000000, 80, "20 MB, lines of 80")):
    for platform, measure, labels in (("offscreen", offscreen, ("touch", "next command")),
                                      ("Xvfb", xvfb, ("touch to frame", "Home tab to frame"))):
        first, second = [], []
        for _ in range(runs):
            a, b = measure(size, line_length)
            first.append(a); second.append(b)
        print("%-18s %-9s %-14s %s | %-17s %s" % (name, platform, labels[0], summary(first), labels[1], summary(second)),
              flush=True)
PY
