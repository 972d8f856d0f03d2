#!/usr/bin/env bash
# The app with a large notebook, against its yardsticks, side by side in one run:
#
#   start-up   from just before fork+exec to the first frame (the line the program prints then,
#              read from a pipe), of the app on a notebook of 100 000 entries against
#              bench/notebook_parse_window (one nlohmann parse of the same file, then the least
#              Qt Quick window); the goal is at most 1.5x
#   Data tab   the Data tab clicked on Home to the window's next frame, in the app's window
#              (bench/data_tab_window), with 100 000 and 300 000 entries against the empty
#              notebook, on the first visit and on later ones (back from Home); the goal is at
#              most 1.5x at any size
#
#   tools/bench-notebook.sh [BUILD_DIR]     (default build; RUNS=15 start-ups, ROUNDS=5 visits
#                                            in each of RUNS/3 processes)
# Offscreen with the software scene graph; PLATFORM=xcb runs under Xvfb (tools/with-xvfb.sh).
# Each row prints min/median/max in ms and the ratio of the medians.
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath "${1:-build}")"
for p in "$build/veyrol" "$build/bench/notebook_parse_window" "$build/bench/data_tab_window"; do
  [ -x "$p" ] || { echo "bench-notebook: build $p first (cmake --build $build)" >&2; exit 1; }
done
if [ "${PLATFORM:-offscreen}" = xcb ] && [ -z "${DISPLAY:-}" ]; then
  exec tools/with-xvfb.sh "-screen 0 1024x768x24" "$0" "$@"
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/bench-notebook.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME="$work/cache"
export QT_QPA_PLATFORM="${PLATFORM:-offscreen}"
[ "$QT_QPA_PLATFORM" = offscreen ] && export QT_QUICK_BACKEND="${QT_QUICK_BACKEND:-software}"

exec /usr/bin/python3 - "$build" "$work" "${RUNS:-15}" "${ROUNDS:-5}" <<'PY'
import json, os, re, statistics, subprocess, sys, time

sys.path.insert(0, "tools/lib")  # run from the repository's top
from bench_notebook import write_notebook  # noqa: E402

build, work, runs, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])

def first_frame(cmd):
    """ms from just before fork+exec to the line that says the first frame is out."""
    start = time.perf_counter()
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    took = None
    for line in p.stdout:
        if line.startswith("first frame after"):
            took = (time.perf_counter() - start) * 1000
            break
    p.stdout.close()
    p.wait()
    if took is None:
        sys.exit("bench-notebook: %s printed no first frame" % cmd[0])
    return took

def row(label, values, base=None):
    med = statistics.median(values)
    ratio = "" if base is None else "%6.2fx" % (med / statistics.median(base))
    print("%-34s %8.1f %8.1f %8.1f %s" % (label, min(values), med, max(values), ratio))

print("Notebook figures, %s, %d cores (min / median / max ms, ratio of medians)" %
      (os.environ.get("QT_QPA_PLATFORM"), os.cpu_count()))

big = write_notebook(os.path.join(work, "n100000"), 100000)
empty = write_notebook(os.path.join(work, "n0"), 0)
def commands(folder):
    return ([os.path.join(build, "veyrol"), "--data-dir", folder, "--exit-after-first-frame"],
            [os.path.join(build, "bench", "notebook_parse_window"), "--data-dir", folder, "--exit-after-first-frame"])
app, parse = commands(big)
app_empty, parse_empty = commands(empty)
for c in (app, app_empty):
    first_frame(c)  # the app's own first start on the folder
times = {"app": [], "parse": [], "app_empty": [], "parse_empty": []}
order = [("app", app), ("parse", parse), ("app_empty", app_empty), ("parse_empty", parse_empty)]
for i in range(runs):
    # Turn about which goes first, so a slow moment of the machine falls on all alike.
    for name, cmd in order[:: 1 if i % 2 else -1]:
        times[name].append(first_frame(cmd))
print("start-up to first frame, 100 000 entries (the goal is at most 1.5x)")
row("  parse + least window", times["parse"])
row("  veyrol", times["app"], times["parse"])
print("  the same with an empty notebook, for where the time goes:")
row("  parse + least window", times["parse_empty"])
row("  veyrol", times["app_empty"], times["parse_empty"])

sizes = (0, 100000, 300000)
folders = {0: empty, 100000: big,
           300000: write_notebook(os.path.join(work, "n300000"), 300000)}
presses = {(n, visit): [] for n in sizes for visit in ("first", "later")}
pattern = re.compile(r"^data tab first frame after ([0-9.]+) ms \((first|later) visit\)$")
for i in range(max(1, runs // 3)):
    for n in sizes[:: 1 if i % 2 else -1]:
        out = subprocess.run([os.path.join(build, "bench", "data_tab_window"), "--data-dir", folders[n],
                              "--rounds", str(rounds)], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             text=True, check=True).stdout
        for m in filter(None, map(pattern.match, out.splitlines())):
            presses[(n, m.group(2))].append(float(m.group(1)))
for visit in ("first", "later"):
    print("Data tab clicked on Home to the next frame, in the window, %s visit" % visit)
    row("  empty notebook", presses[(0, visit)])
    row("  100 000 entries", presses[(100000, visit)], presses[(0, visit)])
    row("  300 000 entries", presses[(300000, visit)], presses[(0, visit)])
PY
