#!/usr/bin/env bash
# The headless driver's map commands: --no-map and `map on|off`, the steering commands and
# their errors, `marker N`, the map view's dump line; the window's driver refuses the commands
# that only steer headless stand-ins.
set -euo pipefail
veyrol=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. "$(dirname "$0")/lib/transcript.sh"

# --no-map: the placeholder alone; `map on` gives a map view from the next entry on.
out=$(printf '%s\n' 'wait 1750' 'tab 4' 'wait 300' 'dump' 'map on' 'tab 1' 'wait 300' 'tab 4' 'wait 300' 'dump' 'quit' |
  "$veyrol" --headless --no-map --data-dir "$work/a")
first=$(sed -n '1,/^@tab 1$/p' <<<"$out")
grep -q '^@map\|^map ' <<<"$first" && fail "a map view with --no-map: $first"
grep -qxF '@map shown' <<<"$out" || fail "no map view after map on: $out"
grep -qxF 'map myMap x=4.8 y=170 width=310.4 height=323 type=standard markers=0' <<<"$out" || fail "no map line in dump: $out"

# A search marks the map; marker 1 taps the marker; the dump counts it.
out=$(printf '%s\n' 'wait 1750' 'tab 4' 'wait 300' 'search 59.9139 10.7522' \
  'edit addressField' 'type "Oslo"' 'endedit' 'wait 200' 'marker 1' 'tap Hybrid' 'dump' 'quit' |
  "$veyrol" --headless --data-dir "$work/b")
for line in '@lookup kind=search text="Oslo"' '@keyboard released' '@map center lat=59.9139 lng=10.7522' \
  '@marker lat=59.9139 lng=10.7522' "markerListener	markerTap	1	59.9139	10.7522" '@map type=hybrid' \
  'map myMap x=4.8 y=170 width=310.4 height=323 type=hybrid markers=1'; do
  grep -qxF -- "$line" <<<"$out" || fail "no line: $line
$out"
done

# Wrong uses are reported and the script goes on.
status=0
out=$(cat <<'END' | "$veyrol" --headless --data-dir "$work/c"
wait 1750
marker 1
map maybe
gps 1
gps north south
gps error
nearest house
nearest floor="2"
nearest error
search 1
search error
markers refuse
markers
marker 0
tab 4
wait 300
marker 1
quit
END
) || status=$?
[[ $status == 1 ]] || fail "errors gave status $status"
expected=$(cat <<'END'
@error "no map view on the screen"
@error "map needs on or off"
@error "gps needs LAT LNG, none, or error \"MESSAGE\""
@error "gps needs LAT LNG, none, or error \"MESSAGE\""
@error "gps needs LAT LNG, none, or error \"MESSAGE\""
@error "nearest needs house=\"H\" street=\"S\" city=\"C\" postal=\"P\" (each may be left out), or error \"MESSAGE\""
@error "nearest needs house=\"H\" street=\"S\" city=\"C\" postal=\"P\" (each may be left out), or error \"MESSAGE\""
@error "nearest needs house=\"H\" street=\"S\" city=\"C\" postal=\"P\" (each may be left out), or error \"MESSAGE\""
@error "search needs LAT LNG or error \"MESSAGE\""
@error "search needs LAT LNG or error \"MESSAGE\""
@error "markers needs accept, or refuse \"MESSAGE\""
@error "markers needs accept, or refuse \"MESSAGE\""
@error "marker needs a marker number from 1"
@error "no marker 1 on the map"
END
)
diff <(printf '%s\n' "$expected") <(grep '^@error' <<<"$out") || fail "errors differ"

# The window's driver has no stand-ins to steer: each of these is an error there.
probe=$(printf 'quit\n' | QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
  "$veyrol" --script --data-dir "$work/probe" 2>&1 || true)
if grep -q 'has no window' <<<"$probe"; then
  echo "map_driver_commands: ok (no window in this build)"
  exit 0
fi
status=0
out=$(printf '%s\n' 'map off' 'gps 1 2' 'nearest city="X"' 'search 1 2' 'markers accept' 'quit' |
  QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software timeout 60 "$veyrol" --script --data-dir "$work/q" 2>/dev/null) ||
  status=$?
[[ $status == 1 ]] || fail "the window accepted headless steering (status $status): $out"
[[ $(grep -c '^@error .*headless engine' <<<"$out") == 5 ]] || fail "five refusals expected: $out"

echo "map_driver_commands: ok"
