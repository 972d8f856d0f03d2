#!/usr/bin/env bash
# The splash is on screen for its whole 1500 ms, counted from the first frame the owner sees, not
# from start-up (a window is black until its first frame is out, up to seconds on a busy phone).
# Under Xvfb with no window manager the window lies at the screen's corner; the screen itself is
# watched from before the app starts: the splash's blue shows with the first frame, and the tab
# bar's place, white under the splash, changes when Home comes.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/window_probe.sh"
veyrol=$1
here=$(cd "$(dirname "$0")" && pwd)
need_tools Xvfb python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
need_window "$veyrol" "$work/runtime"
cat >"$work/inner.sh" <<'INNER'
set -euo pipefail
# Splash: a point of the picture (blue), 100 units down; Tabs: the tab bar's place, near the
# bottom of 568 units, at scale 1.
python3 "$HERE/../../tools/x11-watch-pixels.py" root 30 splash=20,100 tabs=20,560 >"$WORK/seen" &
watcher=$!
# The watcher's first lines: it sees the screen before the app is there.
deadline=$((SECONDS + 20))
until [ "$(wc -l <"$WORK/seen")" -ge 2 ]; do
  ((SECONDS < deadline)) || { echo "the watcher saw nothing"; exit 1; }
  sleep 0.02
done
"$VEYROL" --scale 1 --data-dir "$WORK/data" >"$WORK/app.log" 2>&1 &
app=$!
fail() { echo "$1"; echo "--- seen:"; head -n 20 "$WORK/seen"; echo "--- the app said:"; tail -n 20 "$WORK/app.log"; exit 1; }
# Home's first frame changes the tab bar's place; 30 s for a loaded machine.
deadline=$((SECONDS + 30))
until awk '$2 == "tabs" && $3 != "ffffff" && $3 != "000000" { found = 1 } END { exit !found }' "$WORK/seen"; do
  ((SECONDS < deadline)) || fail "Home never came"
  kill -0 "$app" 2>/dev/null || fail "the app ended early"
  sleep 0.05
done
kill "$app" "$watcher" 2>/dev/null || true
wait "$app" 2>/dev/null || true
# The first frame with the splash's blue (far more blue than red) to the first change at the tab
# bar's place after it.
shown=$(python3 - "$WORK/seen" <<'PY'
import sys
start = end = None
for line in open(sys.argv[1]):
    t, name, colour = line.split()
    r, b = int(colour[0:2], 16), int(colour[4:6], 16)
    if name == "splash" and start is None and b > 150 and r < 120:
        start = int(t)
    if name == "tabs" and start is not None and colour != "ffffff" and end is None:
        end = int(t)
if start and end:
    print((end - start) // 1000000)
PY
)
[ -n "$shown" ] || fail "the splash was never seen on screen"
echo "$shown"
INNER
shown=$(VEYROL="$veyrol" WORK="$work" HERE="$here" XDG_RUNTIME_DIR="$work/runtime" \
  bash "$here/../../tools/with-xvfb.sh" "-screen 0 720x1440x24" bash "$work/inner.sh") || { echo "$shown"; exit 1; }
# The count starts once the first frame is out, so the owner sees it at least that long.
((shown >= 1500)) || { echo "the splash was on screen for $shown ms, not 1500"; exit 1; }
echo "window_splash_time: the splash was on screen for $shown ms"
