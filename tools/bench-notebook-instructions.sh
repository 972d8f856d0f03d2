#!/usr/bin/env bash
# Instructions (callgrind) from the start to the first frame of the app on a notebook of 100 000
# entries, against bench/notebook_parse_window (one nlohmann parse of the same file, then the
# least Qt Quick window); the goal is at most 1.2x. Counts do not depend on the machine's load.
# Offscreen with the software scene graph.
#
#   tools/bench-notebook-instructions.sh [BUILD_DIR] [ENTRIES]     (default build, 100000)
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath "${1:-build}")"
entries="${2:-100000}"
command -v valgrind >/dev/null || { echo "bench-notebook-instructions: valgrind is missing" >&2; exit 1; }
for p in "$build/veyrol" "$build/bench/notebook_parse_window"; do
  [ -x "$p" ] || { echo "bench-notebook-instructions: build $p first" >&2; exit 1; }
done
work="$(mktemp -d "${TMPDIR:-/tmp}/bench-notebook-instructions.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME="$work/cache" HOME="$work"
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software

# The notebook as tools/bench-notebook.sh writes it (entries in the order they were added); one
# copy for each program, as the app takes its data folder for itself.
for who in app parse; do
  mkdir -p "$work/$who"
  /usr/bin/python3 tools/lib/bench_notebook.py "$work/$who" "$entries"
done

count() {  # program, folder
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" --data-dir "$2" --exit-after-first-frame 2>&1 >/dev/null |
    sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p'
}
count "$build/veyrol" "$work/app" >"$work/app.count" &
count "$build/bench/notebook_parse_window" "$work/parse" >"$work/parse.count" &
wait
awk -v n="$entries" -v app="$(cat "$work/app.count")" -v parse="$(cat "$work/parse.count")" 'BEGIN {
  printf "Instructions to the first frame, %d entries, offscreen (the goal is at most 1.2x)\n", n
  printf "  parse + least window %10.1f M\n", parse / 1e6
  printf "  veyrol               %10.1f M %6.3fx\n", app / 1e6, app / parse
}'
