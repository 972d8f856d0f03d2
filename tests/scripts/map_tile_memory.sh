#!/usr/bin/env bash
# The app's peak memory on the Map screen when the tile server sends tiles no map tile can be
# (1.2 MB PNGs that decode to 20 000 x 20 000 pixels, 100 MB answers) stays within 1.3 times
# that of a visit with ordinary tiles. Peaks are the real app's (offscreen window) maximum
# resident set, from GNU time; an address-space limit keeps a failing app from taking the
# machine down with it.
set -euo pipefail
veyrol=$1
# The pass without sanitizers runs this; a sanitizer build cannot (AddressSanitizer reserves more address space than the limit allows, and its peaks are not the app's).
if ldd "$veyrol" 2>/dev/null | grep -q libasan; then
  echo "skipped: $veyrol is a sanitizer build"
  exit 0
fi
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
cleanup() {
  # The visits run side by side, each with its own tile server; any still running goes.
  kill $(jobs -p) 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
[ -x /usr/bin/time ] || { echo "map_tile_memory: skipped: needs GNU time (Debian package time)"; exit 0; }
probe=$(printf 'quit\n' | QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software "$veyrol" --script --data-dir "$work/probe" 2>&1 || true)
if grep -q 'has no window' <<<"$probe"; then
  echo "map_tile_memory: skipped: this build has no window"
  exit 0
fi
mkdir -m 700 "$work/runtime"

# tiles KIND: how many tiles that visit left in its cache.
tiles() { find "$work/cache-$1" -type f -name '*.png' 2>/dev/null | wc -l; }

# peak KIND: one Map screen visit against tiles of that kind, with a tile server of its own;
# leaves its peak resident set in KB in $work/peak-KIND (last line).
peak() {
  local kind=$1 stub_pid port
  python3 "$here/tile_bomb_stub.py" "$work/port-$kind" "$kind" "$work/served-$kind" &
  stub_pid=$!
  trap 'kill "$stub_pid" 2>/dev/null || true' EXIT
  trap 'exit 1' TERM
  local deadline=$((SECONDS + 60)) app
  until [ -s "$work/port-$kind" ]; do
    ((SECONDS < deadline)) || fail "the $kind tile server did not start within 60 s"
    sleep 0.05
  done
  port=$(cat "$work/port-$kind")
  mkfifo "$work/in-$kind"
  (
    ulimit -v 8000000
    XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME="$work/cache-$kind" \
      QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software timeout 150 \
      /usr/bin/time -f '%M' -o "$work/peak-$kind" \
      "$veyrol" --script --data-dir "$work/data-$kind" --map-providers "http://127.0.0.1:$port/repo/" \
      <"$work/in-$kind" >"$work/out-$kind" 2>"$work/err-$kind"
  ) &
  app=$!
  exec {feed}>"$work/in-$kind"
  printf '%s\n' 'until "@scene \"menu\"" 60000' 'tab 4' >&$feed
  # The window runs while the driver carries out a command: 200 ms waits, one at a time, until
  # the view's tiles (4 at this size) have all been answered, sent whole or cut off by the app
  # (and, of ordinary ones, one is in the cache); then a second more for the last to be taken in.
  deadline=$((SECONDS + 90))
  until [ "$(grep -c '' "$work/served-$kind" 2>/dev/null)" -ge 4 ] &&
        { [ "$kind" != ordinary ] || [ "$(tiles ordinary)" -gt 0 ]; }; do
    if ((SECONDS >= deadline)) || ! kill -0 "$app" 2>/dev/null; then
      exec {feed}>&-
      tail -n 20 "$work/err-$kind" >&2
      fail "$kind: the view's tiles were not all answered within 90 s ($(grep -c '' "$work/served-$kind" 2>/dev/null) answered)"
    fi
    printf 'wait 200\n' >&$feed
    sleep 0.2
  done
  printf '%s\n' 'wait 1000' 'quit' >&$feed
  exec {feed}>&-
  wait "$app" || true
  kill "$stub_pid" 2>/dev/null || true
  wait "$stub_pid" 2>/dev/null || true
  grep -q '^@map shown' "$work/out-$kind" || { tail -n 20 "$work/err-$kind" >&2; fail "$kind: the map was not shown"; }
}

# Peaks are per process, so the three visits may run at once.
visits=()
for kind in ordinary bomb huge; do
  peak "$kind" &
  visits+=($!)
done
for visit in "${visits[@]}"; do wait "$visit" || exit 1; done
ordinary=$(tail -n 1 "$work/peak-ordinary")
bomb=$(tail -n 1 "$work/peak-bomb")
huge=$(tail -n 1 "$work/peak-huge")
printf 'map_tile_memory: peak resident MB: ordinary tiles %d, 20000-pixel PNG bombs %d, 100 MB tiles %d\n' \
  $((ordinary / 1024)) $((bomb / 1024)) $((huge / 1024))
for kind in bomb huge; do
  kb=${!kind}
  [ $((kb * 10)) -le $((ordinary * 13)) ] || fail "$kind tiles took the peak to $((kb / 1024)) MB, over 1.3 x $((ordinary / 1024)) MB"
done
[ "$(tiles ordinary)" -gt 0 ] || fail "the ordinary visit cached no tile: nothing was drawn"
for kind in bomb huge; do
  [ "$(tiles $kind)" = 0 ] || fail "$kind tiles reached the map's cache"
done
echo "map_tile_memory: ok"
