#!/usr/bin/env bash
# Started for a window with no display to open it on, the app ends with status 2 and one line
# that says so and names the headless way, not Qt's own abort.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/window_probe.sh"
veyrol=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
need_window "$veyrol" "$work/runtime"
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
