#!/usr/bin/env bash
# Started for a window with no display to open it on, the app ends with status 2 and one line
# that says so and names the headless way, not Qt's own abort.
set -euo pipefail
veyrol=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
# A build without the window (the sanitizer build) has nothing to show here.
if ! QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software XDG_RUNTIME_DIR="$work/runtime" \
    "$veyrol" --data-dir "$work/probe" --exit-after-first-frame >/dev/null 2>&1; then
  echo "skipped: $veyrol opens no window"
  exit 0
fi
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$work/runtime" \
  "$veyrol" --data-dir "$work/data" >"$work/out" 2>"$work/err" </dev/null || status=$?
[[ $status == 2 ]] || { echo "ended with status $status; it said:"; cat "$work/err"; exit 1; }
lines=$(wc -l <"$work/err")
[[ $lines == 1 ]] || { echo "said $lines lines instead of one:"; cat "$work/err"; exit 1; }
grep -q 'veyrol --headless' "$work/err" || { echo "no word of --headless: $(cat "$work/err")"; exit 1; }
grep -qi 'display' "$work/err" || { echo "no word of the display: $(cat "$work/err")"; exit 1; }
[[ ! -s $work/out ]] || { echo "wrote to standard output: $(cat "$work/out")"; exit 1; }
echo "no display: $(cat "$work/err")"
