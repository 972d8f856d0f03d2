#!/usr/bin/env bash
# Times the Qt window's start to its first frame and its peak memory against a bare Qt Quick
# window that loads the same modules (QtQuick, Quick Controls 2), offscreen with the software
# scene graph and under Xvfb (software and OpenGL), and prints the figures side by side.
#
#   tools/bench-qt-startup.sh [BUILD_DIR]     (default build-qt; RUNS=15 by default)
#   tools/bench-qt-startup.sh BUILD_DIR first-launch
#       only the app's first launch (an empty data folder each run) against the bare window, the
#       two taking turns in one run so both meet the same machine; prints the medians and their
#       ratio per platform (the goal is at most 1.3).
#
# Measured per program and platform:
# Programs: bare_quick_window, qt_sample_window (a Home-like scene drawn from the display
# list), and the app itself (BUILD_DIR/veyrol) when it is built with the window.
#   first frame   the program's own figure from main() to its first frameSwapped (median)
#   process       the whole run to the first frame and out again, by hyperfine (mean ± sd)
#   RSS first     peak resident memory of a run that quits at the first frame (median)
#   RSS 1 s       peak resident memory of a run that quits after one second (median)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-qt}"
mode="${2:-all}"
runs="${RUNS:-15}"

for tool in hyperfine Xvfb /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench-qt-startup: $tool is missing" >&2; exit 1; }
done
bare="$build/bench/bare_quick_window"
sample="$build/bench/qt_sample_window"
app="$build/veyrol"
for p in "$bare" "$sample"; do
  [ -x "$p" ] || { echo "bench-qt-startup: build $p first (cmake --build $build)" >&2; exit 1; }
done

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/runtime" "$work/data"
export XDG_RUNTIME_DIR="$work/runtime"
"$sample" --make-assets "$work/assets"

# One X server for every Xvfb run, so its start-up is not counted.
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
xdisplay=":$(cat "$work/display")"

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# measure LABEL PLATFORM BACKEND COMMAND... -> one line of figures
measure() {
  local label="$1" platform="$2" backend="$3"
  shift 3
  local env=(env QT_QPA_PLATFORM="$platform" DISPLAY="$xdisplay")
  [ -n "$backend" ] && env+=(QT_QUICK_BACKEND="$backend")
  local frames=() rss_first=() rss_late=()
  for _ in $(seq "$runs"); do
    out="$("${env[@]}" /usr/bin/time -f 'rss %M' "$@" --exit-after-first-frame 2>&1 >/dev/null | grep '^rss' || true)"
    rss_first+=("${out#rss }")
    frames+=("$("${env[@]}" "$@" --exit-after-first-frame 2>/dev/null | sed -n 's/^first frame after \([0-9.]*\) ms$/\1/p')")
  done
  for _ in $(seq 5); do
    out="$("${env[@]}" /usr/bin/time -f 'rss %M' "$@" --exit-after 1000 2>&1 >/dev/null | grep '^rss' || true)"
    rss_late+=("${out#rss }")
  done
  local cmd
  cmd="$(printf '%q ' "${env[@]}" "$@" --exit-after-first-frame)"
  hyperfine --shell=none --warmup 3 --runs "$runs" --export-csv "$work/h.csv" "$cmd" >/dev/null 2>&1
  local wall
  wall="$(awk -F, 'NR == 2 { printf "%.1f ± %.1f", $2 * 1000, $3 * 1000 }' "$work/h.csv")"
  local ff rf rl
  ff="$(printf '%s\n' "${frames[@]}" | { grep . || true; } | median)"
  rf="$(printf '%s\n' "${rss_first[@]}" | { grep . || true; } | median | awk '{ if ($1 == "-") print "-"; else printf "%.1f", $1 / 1024 }')"
  rl="$(printf '%s\n' "${rss_late[@]:-}" | { grep . || true; } | median | awk '{ if ($1 == "-") print "-"; else printf "%.1f", $1 / 1024 }')"
  printf '%-22s %-19s %14s %18s %12s %10s\n' "$platform${backend:+/$backend}" "$label" "$ff" "$wall" "$rf" "$rl"
}

first_frame() { sed -n 's/^first frame after \([0-9.]*\) ms$/\1/p'; }

# first_launch PLATFORM BACKEND -> one line: the bare window's and the app's medians, the ratio
first_launch() {
  local platform="$1" backend="$2"
  local env=(env QT_QPA_PLATFORM="$platform" DISPLAY="$xdisplay")
  [ -n "$backend" ] && env+=(QT_QUICK_BACKEND="$backend")
  local bares=() apps=() i
  for i in $(seq "$runs"); do
    local data="$work/first-$platform-$i"
    # Turn about which goes first, so a slow moment of the machine falls on both alike.
    if ((i % 2)); then
      bares+=("$("${env[@]}" "$bare" --exit-after-first-frame 2>/dev/null | first_frame)")
      apps+=("$("${env[@]}" "$app" --data-dir "$data" --exit-after-first-frame 2>/dev/null | first_frame)")
    else
      apps+=("$("${env[@]}" "$app" --data-dir "$data" --exit-after-first-frame 2>/dev/null | first_frame)")
      bares+=("$("${env[@]}" "$bare" --exit-after-first-frame 2>/dev/null | first_frame)")
    fi
    [ -s "$data/settings.json" ] || { echo "bench-qt-startup: the first launch wrote no settings.json" >&2; exit 1; }
  done
  local b a
  b="$(printf '%s\n' "${bares[@]}" | { grep . || true; } | median)"
  a="$(printf '%s\n' "${apps[@]}" | { grep . || true; } | median)"
  printf '%-22s %14s %14s %8s\n' "$platform${backend:+/$backend}" "$b" "$a" \
    "$(awk -v a="$a" -v b="$b" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')"
}

if [ "$mode" = first-launch ]; then
  [ -x "$app" ] || { echo "bench-qt-startup: build $app with the window first" >&2; exit 1; }
  echo "First launch (empty data folder) against a bare Qt Quick window, $runs interleaved runs ($(nproc) cores)"
  printf '%-22s %14s %14s %8s\n' platform "bare ms" "veyrol ms" ratio
  for m in "offscreen software" "xcb software" "xcb "; do
    read -r platform backend <<<"$m"
    first_launch "$platform" "${backend:-}"
  done
  exit 0
fi

echo "Qt start-up, $runs runs each ($(nproc) cores)"
printf '%-22s %-19s %14s %18s %12s %10s\n' platform program "first frame ms" "process ms" "RSS first MB" "RSS 1 s MB"
for mode in "offscreen software" "xcb software" "xcb "; do
  read -r platform backend <<<"$mode"
  measure bare_quick_window "$platform" "${backend:-}" "$bare"
  measure qt_sample_window "$platform" "${backend:-}" "$sample" --assets "$work/assets"
  if [ -x "$app" ] && env QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software "$app" --data-dir "$work/data" \
      --exit-after-first-frame 2>/dev/null | grep -q '^first frame after'; then
    measure veyrol "$platform" "${backend:-}" "$app" --data-dir "$work/data"
  fi
done
