#!/usr/bin/env bash
# Measures the window under Xvfb, in one run:
#   idle CPU   CPU time (all threads) the process uses over 5 idle seconds, the app on Home
#              (after its splash) against a bare Qt Quick window; the median of RUNS runs
#   Control    the same on the Control screen, whose clock ticks every second (needs xdotool)
#   close      the time from a close request (WM_DELETE_WINDOW, as a window manager's close
#              button sends) to the process's end; median and worst of RUNS runs
#
#   tools/bench-window.sh [BUILD_DIR]     (default build; RUNS=5 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
runs="${RUNS:-5}"
app="$build/veyrol"
bare="$build/bench/bare_quick_window"
for p in "$app" "$bare"; do
  [ -x "$p" ] || { echo "bench-window: build $p first" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "bench-window: Xvfb is missing" >&2; exit 1; }

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# CPU time of every thread in ms, from the scheduler's nanosecond counts.
cpu_ms() { cat /proc/"$1"/task/*/schedstat | awk '{ ns += $1 } END { printf "%.2f\n", ns / 1e6 }'; }
window_of() {
  for _ in $(seq 100); do
    w=$(xwininfo -root -tree 2>/dev/null | grep "\"$1\"" | grep -v ' 1x1+' | awk '{ print $1 }' | head -n1)
    [ -n "$w" ] && { echo "$w"; return; }
    sleep 0.05
  done
}

# idle WINDOW_TITLE SETTLE_S COMMAND... -> CPU ms over 5 s after settling; TAB=N first presses
# tab N (the window opens at one pixel per unit on this screen)
idle() {
  local title="$1" settle="$2"
  shift 2
  "$@" >/dev/null 2>&1 &
  local pid=$!
  local win
  win=$(window_of "$title")
  sleep "$settle"
  if [ -n "${TAB:-}" ]; then
    xdotool mousemove --window "$win" $((320 * (2 * TAB - 1) / 12)) 543 click 1
    sleep 1
  fi
  local before after
  before=$(cpu_ms "$pid")
  sleep 5
  after=$(cpu_ms "$pid")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  awk -v a="$after" -v b="$before" 'BEGIN { print a - b }'
}

app_idle=() bare_idle=() control_idle=() closes=()
for i in $(seq "$runs"); do
  mkdir -p "$work/data$i"
  app_idle+=("$(idle Veyrol 3 "$app" --data-dir "$work/data$i")")
  if command -v xdotool >/dev/null; then
    control_idle+=("$(TAB=2 idle Veyrol 3 "$app" --data-dir "$work/data$i")")
  fi
  bare_idle+=("$(idle bare_quick_window 1 "$bare")")
  "$app" --data-dir "$work/data$i" >/dev/null 2>&1 &
  pid=$!
  w=$(window_of Veyrol)
  sleep 2.5
  tools/x11-close-window.py "$w" >/dev/null
  t0=$(date +%s%N)
  wait "$pid" 2>/dev/null || true
  t1=$(date +%s%N)
  closes+=("$(((t1 - t0) / 1000000))")
done
printf 'idle CPU over 5 s, Home     %6.1f ms  (runs: %s)\n' "$(printf '%s\n' "${app_idle[@]}" | median)" "${app_idle[*]}"
printf 'idle CPU over 5 s, bare Qt  %6.1f ms  (runs: %s)\n' "$(printf '%s\n' "${bare_idle[@]}" | median)" "${bare_idle[*]}"
if ((${#control_idle[@]})); then
  printf 'CPU over 5 s, Control clock %6.1f ms  (runs: %s)\n' "$(printf '%s\n' "${control_idle[@]}" | median)" "${control_idle[*]}"
fi
printf 'close to exit, median       %6.0f ms  worst %s ms  (runs: %s)\n' "$(printf '%s\n' "${closes[@]}" | median)" \
  "$(printf '%s\n' "${closes[@]}" | sort -n | tail -n1)" "${closes[*]}"
