#!/usr/bin/env bash
# A display without OpenGL (offscreen, no scene graph chosen): the window falls back to the
# software scene graph, says so on the console, and reaches its first frame.
set -euo pipefail
veyrol=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"

status=0
out=$(env -u QT_QUICK_BACKEND -u QMLSCENE_DEVICE XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen \
  timeout 60 "$veyrol" --data-dir "$work/data" --exit-after-first-frame 2>"$work/err") || status=$?
grep -q 'this build has no window' "$work/err" && exit 0
[[ $status == 0 ]] || { echo "the window ended with status $status: $(cat "$work/err")"; exit 1; }
grep -q '^first frame after' <<<"$out" || { echo "no first frame: $out $(cat "$work/err")"; exit 1; }
grep -q 'no OpenGL on this display; drawing with the software scene graph' "$work/err" ||
  { echo "the fallback was not told: $(cat "$work/err")"; exit 1; }
