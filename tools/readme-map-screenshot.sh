#!/usr/bin/env bash
# Takes the README's Map screenshot from the real window under a virtual X display, driven by
# `veyrol --script`: the position from the test NMEA log (Munich's Marienplatz), the address
# searched on the loopback Nominatim stand-in, and plain test tiles from the same loopback
# server, since the machines that take the screenshots have no network.
# Needs xvfb and python3.
set -euo pipefail
cd "$(dirname "$0")/.."
out=docs
mkdir -p "$out"
work=$(mktemp -d)
stub_pid=""
cleanup() {
  [ -n "$stub_pid" ] && kill "$stub_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME="$work/cache"

python3 tests/scripts/map_stub.py "$work/port" &
stub_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
base="http://127.0.0.1:$(cat "$work/port")"
mkdir -p "$work/providers/labels"
for type in street satellite cycle transit night-transit terrain hiking; do
  for layer in "" labels/; do
    printf '{"UrlTemplate":"%s/tiles/%%z/%%x/%%y.png","ImageFormat":"png","QImageFormat":"RGB32","ID":"shot-%s","MaximumZoomLevel":19,"MapCopyRight":"test tiles","DataCopyRight":"loopback"}\n' \
      "$base" "$type" >"$work/providers/$layer$type"
  done
done

printf 'wait 1800\ntab 4\nwait 1500\nedit addressField\ntype "Marienplatz, München"\nsubmit\nwait 1500\nscreenshot %s\nquit\n' \
    "$PWD/$out/map.png" |
  bash tools/with-xvfb.sh "-screen 0 800x1300x24" ./build/veyrol --script --scale 2 --data-dir "$work/data" \
    --nmea tests/engines/qt/data/marienplatz.nmea --geocoder "$base" --map-providers "$work/providers" >"$work/log" 2>&1 ||
  { cat "$work/log"; exit 1; }
grep '^@' "$work/log"
echo "screenshot in $out/map.png"
