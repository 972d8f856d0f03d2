#!/usr/bin/env bash
# A save of a big notebook in the real window under Xvfb (tests/scripts/lib/save_window.py):
# notebooks of about 1, 10, 100 and 200 MB (values of 2 MB), a value edited on the Data screen
# and saved, and a real tap (xdotool) on the Home tab as the save starts. Per size, over RUNS
# runs: the tap's first frame after the click (the longest the window stays still during the
# save), the save's time from its command to data.json replaced, the app's resident memory before
# the save, and its peak during the save (VmHWM, reset as the save begins).
#
#   tools/bench-notebook-save-window.sh VEYROL [RUNS] [SIZES_MB...]   (default 3 runs, 1 10 100 200)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
veyrol=$(realpath "$1")
runs=${2:-3}
shift $(($# < 2 ? $# : 2))
sizes=("$@")
((${#sizes[@]})) || sizes=(1 10 100 200)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
printf '%-6s %-24s %-24s %-22s %-22s\n' "MB" "tap to frame ms" "save ms" "resident MB before" "peak MB during"
printf '%-6s %-24s %-24s %-22s %-22s\n' "" "min / median / max" "min / median / max" "min / median / max" "min / median / max"
for mb in "${sizes[@]}"; do
  : >"$work/figures"
  for _ in $(seq "$runs"); do
    rm -rf "$work/run" && mkdir "$work/run"
    XDG_RUNTIME_DIR="$work/runtime" bash "$here/with-xvfb.sh" "-screen 0 720x1440x24" \
      python3 "$here/../tests/scripts/lib/save_window.py" "$veyrol" "$work/run" "$mb" bench >>"$work/figures"
  done
  python3 - "$work/figures" "$mb" <<'PY'
import statistics, sys
rows = [l.split() for l in open(sys.argv[1])]
bad = [r for r in rows if r and r[0] == "FAIL"]
good = [list(map(int, r)) for r in rows if r and r[0] != "FAIL"]
def column(i):
    values = [r[i] for r in good]
    return "%d / %d / %d" % (min(values), statistics.median(values), max(values)) if values else "-"
print("%-6s %-24s %-24s %-22s %-22s%s" % (sys.argv[2], column(0), column(1), column(2), column(3),
      "  (%d failed: %s)" % (len(bad), " ".join(bad[0])) if bad else ""))
PY
done
