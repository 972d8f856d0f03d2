#!/usr/bin/env bash
# What a save costs with a big notebook: notebooks of about 1, 10, 100 and 200 MB (values of
# 2 MB, as the owner may paste them), the app headless. For each: the start-up's wall time and
# peak memory (the app started and ended at once), and one save's wall time and the peak memory
# of a run with three saves (a value edited on the Data screen and saved). Save time is the
# difference of the two runs' wall times, over three.
#
#   tools/bench-notebook-saves.sh [BUILD_DIR] [SIZES_MB...]     (default build, 1 10 100 200)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
shift || true
sizes=("$@")
((${#sizes[@]})) || sizes=(1 10 100 200)
app="$build/veyrol"
[ -x "$app" ] || { echo "bench-notebook-saves: build $app first" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

notebook() {  # folder, megabytes
  mkdir -m 700 -p "$1"
  python3 - "$1/data.json" "$2" <<'PY'
import json, sys
path, mb = sys.argv[1], int(sys.argv[2])
value = "v" * min(2 << 20, mb << 20)
count = max(1, (mb << 20) // len(value))
record = {"defaults": {"keys": ["sample Key"], "sample Key": "Sample Value"},
          "keys": ["sample Key"] + ["key %d" % i for i in range(count)]}
for i in range(count):
    record["key %d" % i] = value
json.dump(record, open(path, "w"), separators=(",", ":"))
PY
}

# runs DIR SCRIPT: prints "seconds peak_kb" of one headless run
timed() {
  /usr/bin/time -o "$work/time" -f '%e %M' "$app" --headless --data-dir "$1" <<<"$2" >"$work/out" 2>&1
  cat "$work/time"
}

start='wait 1750
tab 5
wait 300
quit'
saves='wait 1750
tab 5
wait 300
row 1
edit valueBox
type "first"
tap #saveValButton
edit valueBox
type "second"
tap #saveValButton
edit valueBox
type "third"
tap #saveValButton
quit'

printf '%-8s %-12s %-14s %-12s %-14s\n' "MB" "start s" "start peak MB" "save s" "saves peak MB"
for mb in "${sizes[@]}"; do
  dir="$work/n$mb"
  notebook "$dir" "$mb"
  read -r start_s start_kb < <(timed "$dir" "$start")
  cp "$dir/data.json" "$work/keep.json"
  read -r saves_s saves_kb < <(timed "$dir" "$saves")
  grep -q '"key 0":"third"' "$dir/data.json" || { echo "bench-notebook-saves: the saves did not land" >&2; exit 1; }
  cp "$work/keep.json" "$dir/data.json"
  save_s=$(python3 -c "print(round(max(0.0, ($saves_s - $start_s) / 3), 2))")
  printf '%-8s %-12s %-14s %-12s %-14s\n' "$mb" "$start_s" "$((start_kb / 1024))" "$save_s" "$((saves_kb / 1024))"
  rm -rf "$dir"
done
