#!/usr/bin/env bash
# Resident memory of the app with a notebook of 0, 10 000, 100 000 and 300 000 entries in
# data.json (as the app leaves it after adding and saving each), headless and in the offscreen
# window, once it has started and again once the Data tab has come on display. The app reads the
# whole file to load the notebook; what it keeps is the cache and the key list, and the memory of
# the load is handed back. Each row prints min/median/max of ROUNDS runs (interleaved across the
# sizes) and what an entry costs over the empty notebook, in bytes (the goal is at most 200).
#
#   tools/bench-notebook-memory.sh [BUILD_DIR]     (default build; ROUNDS=3)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
app="$build/veyrol"
[ -x "$app" ] || { echo "bench-notebook-memory: build $app first" >&2; exit 1; }
rounds="${ROUNDS:-3}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME="$work/cache"

notebook() {  # folder, entries
  /usr/bin/python3 tools/lib/bench_notebook.py "$1" "$2" --spaced
}

# The resident set in kB of the app 2 s after Home came on display (past the notebook's load and
# the caching of its values), and 2 s after the Data tab's screen did: "START DATA". The driver
# waits on the app's own clock, so the same script serves the headless app and the window.
resident() {  # folder, then the app's mode options
  local dir=$1
  shift
  local fifo="$work/fifo" out="$work/out"
  rm -f "$fifo" "$out"
  mkfifo "$fifo"
  "$app" "$@" --data-dir "$dir" <"$fifo" >"$out" 2>&1 &
  local pid=$!
  exec 3>"$fifo"
  shown() {  # scene: polls the transcript for it, for at most 60 s
    for _ in $(seq 1200); do
      grep -q "@scene \"$1\"" "$out" && return 0
      sleep 0.05
    done
    echo "bench-notebook-memory: no $1 screen in $dir" >&2
    return 1
  }
  printf 'until "@scene \\"menu\\"" 60000\nwait 1000\n' >&3
  shown menu
  sleep 2
  local start data
  start=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
  printf 'tab 5\nuntil "@scene \\"database\\"" 60000\nwait 1000\n' >&3
  shown database
  sleep 2
  data=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
  exec 3>&-
  wait "$pid" 2>/dev/null || true
  echo "$start $data"
}

sizes=(0 10000 100000 300000)
for n in "${sizes[@]}"; do notebook "$work/n$n" "$n"; done
declare -A kb
for ((r = 0; r < rounds; r++)); do
  order=("${sizes[@]}")
  ((r % 2)) && order=(300000 100000 10000 0)
  for n in "${order[@]}"; do
    kb[headless,$n]+="$(resident "$work/n$n" --headless) "
    kb[window,$n]+="$(QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software resident "$work/n$n" --script) "
  done
done

printf 'Notebook memory, %s runs each (resident MB min/median/max; bytes an entry over the empty notebook, of medians)\n' "$rounds"
for mode in headless window; do
  for n in "${sizes[@]}"; do
    printf '%s %s %s\n' "$mode" "$n" "${kb[$mode,$n]}"
  done
done | /usr/bin/python3 -c '
import statistics, sys
rows = {}
for line in sys.stdin:
    mode, n, *values = line.split()
    values = list(map(int, values))
    rows[(mode, int(n))] = (values[0::2], values[1::2])
print("%-9s %-8s %22s %22s %9s %9s" % ("mode", "entries", "after start MB", "after Data tab MB", "B/entry", "B/entry"))
for (mode, n), (start, data) in rows.items():
    fig = lambda v: "%6.1f %6.1f %6.1f" % (min(v) / 1024, statistics.median(v) / 1024, max(v) / 1024)
    base = rows[(mode, 0)]
    per = lambda v, b: "" if n == 0 else "%9.0f" % ((statistics.median(v) - statistics.median(b)) * 1024 / n)
    print("%-9s %-8d %22s %22s %9s %9s" % (mode, n, fig(start), fig(data), per(start, base[0]), per(data, base[1])))
'
