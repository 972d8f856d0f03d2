#!/usr/bin/env bash
# The window's geocoder against a gzip bomb: a loopback server answers Locate with 1 MB on the
# wire that inflates to 1 GB, and a search with 1 GB uncompressed in one go. Each lookup ends
# with its error (the alert, the status line), and the app's peak memory (VmHWM) grows by no
# more than the bound below while it does; the figures are printed.
#
#   geocoder_bomb_memory.sh /path/to/veyrol [MEGABYTES_INFLATED]      (default 1024)
set -euo pipefail
veyrol=$1
megabytes=${2:-1024}
bound_mb=128  # sanitizer builds keep freed memory a while (+32 MB seen there, +5 MB without)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
stub_pid="" app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$stub_pid" ] && kill "$stub_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/runtime"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME="$work/cache"
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software

probe=$(printf 'quit\n' | "$veyrol" --script --data-dir "$work/probe" 2>&1 || true)
if grep -q 'has no window' <<<"$probe"; then
  echo "this build has no window; nothing to measure"
  exit 0
fi

python3 "$here/geocoder_bomb_stub.py" "$work/port" "$megabytes" &
stub_pid=$!
# Building the bomb takes a few seconds.
_until=$((SECONDS + 60)); while ((SECONDS < _until)); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { echo "the stub did not start"; exit 1; }
base="http://127.0.0.1:$(cat "$work/port")"

# Tiles from the same server (it answers 404): no other host is asked.
. "$here/lib/loopback_providers.sh"
write_loopback_providers "$work/providers" "$base"

mkfifo "$work/in"
# A fix from an NMEA log: with no position Locate looks nothing up.
"$veyrol" --script --data-dir "$work/data" --geocoder "$base" --map-providers "$work/providers" \
  --nmea "$here/../engines/qt/data/marienplatz.nmea" <"$work/in" >"$work/out" 2>"$work/err" &
app_pid=$!
exec 3>"$work/in"

# await PATTERN: waits (up to two minutes) for a transcript line matching the pattern. The
# driver writes what happened when a command ends, so a short wait goes in now and then.
await() {
  for i in $(seq 1200); do
    grep -qE -- "$1" "$work/out" && return 0
    kill -0 "$app_pid" 2>/dev/null || break
    ((i % 5)) || printf 'wait 100\n' >&3
    sleep 0.1
  done
  echo "no line matching: $1"
  cat "$work/out"
  tail -n 20 "$work/err"
  exit 1
}
peak_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$app_pid/status"; }

printf 'wait 1800\ntab 4\n' >&3
await '^@map shown'
await '^@title "Current location:'
before=$(peak_kb)
printf 'tap "Locate"\n' >&3
await '^@alert '
after_bomb=$(peak_kb)
printf 'alert "OK"\nedit addressField\ntype "Bomb Street"\nsubmit\n' >&3
await '^@title "(setCenter|The geocoder.s answer|The geocoder did not|The geocoder sent the|No place)'
after_stream=$(peak_kb)
printf 'quit\n' >&3
exec 3>&-
wait "$app_pid" || true
app_pid=""

mb() { echo $((($1) / 1024)); }
echo "peak memory (VmHWM) with the map shown: $(mb before) MB; after the ${megabytes} MB gzip bomb:" \
  "$(mb after_bomb) MB (+$(mb after_bomb-before) MB); after ${megabytes} MB in one go: $(mb after_stream) MB" \
  "(+$(mb after_stream-before) MB)"
status=0
for line in '@alert title="Sorry try again and check if location is off.." message="The geocoder sent a compressed answer, which was not asked for" buttons="OK"' \
  "@title \"The geocoder's answer was too long\""; do
  if ! grep -qxF -- "$line" "$work/out"; then
    echo "no line: $line"
    grep -E '^@(alert|title) ' "$work/out"
    status=1
  fi
done
growth=$(mb after_stream-before)
if ((growth > bound_mb)); then
  echo "the answers grew the peak by ${growth} MB, over the bound of ${bound_mb} MB"
  status=1
fi
exit $status
