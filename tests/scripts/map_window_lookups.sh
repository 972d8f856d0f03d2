#!/usr/bin/env bash
# The Map screen on both engines: the headless stand-ins steered by script commands, and the real
# window through `veyrol --script` with an NMEA log (--nmea), a Nominatim-style loopback stub
# (--geocoder) and provider definitions pointing at loopback tiles (--map-providers). Both give
# the same lookups, alerts, centring, markers and marker taps; the window refuses the headless
# steering commands.
set -euo pipefail
veyrol=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
stub_pid=""
cleanup() {
  [ -n "$stub_pid" ] && kill "$stub_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "map_window_lookups: failed at line $LINENO: $BASH_COMMAND" >&2; for f in "$work"/*.err; do [ -s "$f" ] && tail -n 20 "$f" >&2; done' ERR
mkdir -p "$work/runtime"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME="$work/cache"

probe=$(printf 'quit\n' | QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
  "$veyrol" --script --data-dir "$work/probe" 2>&1 || true)
if grep -q 'has no window' <<<"$probe"; then
  echo "this build has no window; nothing to compare"
  exit 0
fi

# Nominatim's /reverse and /search, and flat tiles for every other path.
python3 "$here/map_stub.py" "$work/port" &
stub_pid=$!
_until=$((SECONDS + 60)); while ((SECONDS < _until)); do [ -s "$work/port" ] && break; sleep 0.05; done
[ -s "$work/port" ] || { echo "the stub did not start"; exit 1; }
base="http://127.0.0.1:$(cat "$work/port")"

. "$here/lib/loopback_providers.sh"
write_loopback_providers "$work/providers" "$base"

# Each step waits for the line that marks it: on the window time is real (the log's first fix
# included). The fix's title may come with the tab itself, the scene's line only after its fade.
# Submit and the keyboard's release each ask for the place: the second answer comes right after
# the first.
script='until "@scene \"menu\""
tab 4
until "Current location:"
until "@scene \"mapscene\""
tap "Locate"
until "@alert title=\"You are at "
alert "OK"
edit addressField
type "Zugspitze"
submit
until "@marker "
wait 500
marker 1
until markerListener
quit
'
steering='gps 48.137393 11.575448
nearest house="8" street="Marienplatz" city="München" postal="80331"
search 47.421 10.9854
'
# What both engines must agree on.
keep() { grep -E '^@(lookup|alert|marker|map center)|^markerListener' || true; }

headless=$(printf '%s%s' "$steering" "$script" | "$veyrol" --headless --data-dir "$work/h" --clock 10:15:00)
grep -q '^@error' <<<"$headless" && { echo "headless run reported an error:"; grep '^@error' <<<"$headless"; exit 1; }
expected=$(keep <<<"$headless")
grep -q '^@alert title="You are at " message="Latitude: 48.137393, Longitude: 11.575448,\\nAddress: 8 Marienplatz, München, 80331"' \
  <<<"$expected" || { echo "headless: no address alert"; printf '%s\n' "$headless"; exit 1; }

options=(--nmea "$here/../engines/qt/data/marienplatz.nmea" --geocoder "$base" --map-providers "$work/providers")
compare() {  # compare NAME OUTPUT
  if ! diff <(printf '%s\n' "$expected") <(keep <<<"$2") >"$work/diff"; then
    echo "the window ($1) differs from the headless engine:"
    cat "$work/diff"
    exit 1
  fi
  grep -q '^@error' <<<"$2" && { echo "window run ($1) reported an error:"; grep '^@error' <<<"$2"; exit 1; }
  return 0
}
window=$(printf '%s' "$script" | QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software timeout 60 \
  "$veyrol" --script --data-dir "$work/w" "${options[@]}" 2>"$work/w.err")
compare offscreen "$window"
# Under Xvfb the map draws through OpenGL (Mesa), as on a desktop.
if command -v Xvfb >/dev/null; then
  status=0
  window=$(printf '%s' "$script" | timeout 60 bash "$here/../../tools/with-xvfb.sh" "-screen 0 800x1200x24" \
    "$veyrol" --script --data-dir "$work/x" "${options[@]}" 2>"$work/x.err") || status=$?
  [ "$status" = 0 ] || { echo "the window under Xvfb ended with status $status:"; printf '%s\n' "$window" | tail -n 25; exit 1; }
  compare Xvfb "$window"
fi

# The headless engine's stand-ins cannot be steered in the window.
refused=$(printf '%s' "$steering" | QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software timeout 60 \
  "$veyrol" --script --data-dir "$work/r" 2>/dev/null || true)
[ "$(grep -c '^@error' <<<"$refused")" = 3 ] || { echo "the window took a steering command:"; printf '%s\n' "$refused"; exit 1; }
echo "both engines agree on the Map screen's lookups"
