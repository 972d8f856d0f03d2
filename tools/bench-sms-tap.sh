#!/usr/bin/env bash
# A tap on R1 that hands a message to the SMS app, in the real window under Xvfb with real input
# (tests/scripts/lib/sms_tap.py): from the click to the switch's first changed frame, and to the
# SMS app's start, with a session bus that holds each connection STALL ms (0: it closes at once,
# as a missing bus does; 500: a slow or busy one).
#
#   tools/bench-sms-tap.sh VEYROL [RUNS] [STALL...]      (default 20 runs, stalls 0 and 500)
#
# Prints, per stall, the median and the worst of the runs in ms.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
veyrol=$(realpath "$1")
runs=${2:-20}
shift $(($# < 2 ? $# : 2))
stalls=("$@")
[ ${#stalls[@]} -gt 0 ] || stalls=(0 500)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
for stall in "${stalls[@]}"; do
  : >"$work/figures"
  for _ in $(seq "$runs"); do
    rm -rf "$work/tap" && mkdir "$work/tap"
    XDG_RUNTIME_DIR="$work/runtime" bash "$here/with-xvfb.sh" "-screen 0 720x1440x24" \
      python3 "$here/../tests/scripts/lib/sms_tap.py" "$veyrol" "$work/tap" "$here" "$stall" >>"$work/figures"
  done
  python3 - "$work/figures" "$stall" <<'PY'
import statistics, sys
rows = [l.split() for l in open(sys.argv[1])]
bad = [r for r in rows if r[0] == "FAIL"]
good = [list(map(int, r[:2])) for r in rows if r[0] != "FAIL"]
frame = [r[0] for r in good]
start = [r[1] for r in good]
print("bus stall %4s ms, %2d runs%s: tap to frame median %5.0f worst %5d | tap to SMS app median %5.0f worst %5d" %
      (sys.argv[2], len(good), " (%d failed)" % len(bad) if bad else "", statistics.median(frame), max(frame),
       statistics.median(start), max(start)))
PY
done
