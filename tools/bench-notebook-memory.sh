#!/usr/bin/env bash
# Resident memory of the app once it has started, with a notebook of 0, 10 000 and 100 000
# entries in data.json (as the app leaves it after adding and saving each), headless and in
# the offscreen window. The app reads the whole file to load the notebook; what it keeps is
# the cache and the key list, and the memory of the load is handed back.
#
#   tools/bench-notebook-memory.sh [BUILD_DIR]     (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
app="$build/veyrol"
[ -x "$app" ] || { echo "bench-notebook-memory: build $app first" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME="$work/cache"

notebook() {  # folder, entries
  mkdir -p "$1"
  /usr/bin/python3 - "$1/data.json" "$2" <<'PY'
import json, sys
path, entries = sys.argv[1], int(sys.argv[2])
record = {"defaults": {"keys": ["sample Key"], "sample Key": "Sample Value"}}
if entries:
    keys = {"1": "sample Key", "sample Key": "sample Key"}
    for i in range(1, entries):
        name = "key %d" % i
        keys[str(2 * i + 1)] = name
        keys[name] = name
        record[name] = "value number %d" % i
    record["keys"] = keys
json.dump(record, open(path, "w"))
PY
}

# The resident set of the app a second after its start-up (past the notebook's load).
resident() {  # folder, then the app's mode options
  local dir=$1
  shift
  (printf 'wait 1800\n'; sleep 3) | "$app" "$@" --data-dir "$dir" >/dev/null 2>&1 &
  local pipeline=$!
  local pid=""
  for _ in $(seq 50); do
    pid=$(pgrep -n -f -- "--data-dir $dir" || true)
    [ -n "$pid" ] && break
    sleep 0.05
  done
  sleep 2
  local kb
  kb=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
  wait "$pipeline" 2>/dev/null || true
  echo "$kb"
}

printf '%-9s %14s %14s\n' entries "headless MB" "window MB"
for n in 0 10000 100000; do
  notebook "$work/n$n" "$n"
  headless=$(resident "$work/n$n" --headless)
  window=$(QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software resident "$work/n$n" --script)
  awk -v n="$n" -v h="$headless" -v w="$window" 'BEGIN { printf "%-9s %14.1f %14.1f\n", n, h / 1024, w / 1024 }'
done
