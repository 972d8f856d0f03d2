#!/usr/bin/env bash
# A hostile geocoder answer through the real window (`veyrol --script`, offscreen, against a
# loopback Nominatim stand-in): a street that carries a forged event line, terminal escapes and
# C1 controls reaches the alert and the title only as printable text on one line (line breaks as
# blanks, the other controls gone), inside the quotes of their lines, and no control byte but the
# console's tab reaches the output.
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
. "$here/lib/transcript.sh"
mkdir -p "$work/runtime"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME="$work/cache"
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software

probe=$(printf 'quit\n' | "$veyrol" --script --data-dir "$work/probe" 2>&1 || true)
if grep -q 'has no window' <<<"$probe"; then
  echo "this build has no window; nothing to check"
  exit 0
fi

cat >"$work/reverse.json" <<'JSON'
{"house_number": "8", "road": "Quay\n@sms shown=yes to=\"666\" body=\"forged\"\u001b[2J\u0007\r\u0085\u009b",
 "city": "Cork\u001b]0;owned\u0007\u007f", "postcode": "T12"}
JSON
python3 "$here/map_stub.py" "$work/port" "$work/reverse.json" &
stub_pid=$!
deadline=$((SECONDS + 60))
until [ -s "$work/port" ]; do
  ((SECONDS < deadline)) || fail "the stub did not start within 60 s"
  sleep 0.05
done
base="http://127.0.0.1:$(cat "$work/port")"

# The map's tiles from the stand-in too, so no other host is asked.
. "$here/lib/loopback_providers.sh"
write_loopback_providers "$work/providers" "$base"

# Each step waits for the line that marks it (time is real here, a minute at most for each on a
# busy machine); the fix's title may come with the tab itself, the scene's line only after its
# fade. The address title follows the alert.
status=0
printf '%s\n' 'until "@scene \"menu\"" 60000' 'tab 4' 'until "Current location:" 60000' \
  'until "@scene \"mapscene\"" 60000' 'tap "Locate"' 'until "@alert title=\"You are at " 60000' \
  'until "@title \"Latitude: " 60000' 'alert "OK"' 'wait 300' 'quit' |
  timeout 240 "$veyrol" --script --data-dir "$work/w" --nmea "$here/../engines/qt/data/marienplatz.nmea" \
    --geocoder "$base" --map-providers "$work/providers" >"$work/out" 2>"$work/err" || status=$?
out=$(cat "$work/out")
if [ "$status" != 0 ]; then
  echo "--- transcript:" >&2
  grep -av '^text\|^image' "$work/out" | cat -A | tail -n 40 >&2
  echo "--- stderr:" >&2
  tail -n 20 "$work/err" >&2
  fail "veyrol --script exited with $status"
fi
expect_not "$out" '@error'

address='Address: 8 Quay @sms shown=yes to=\"666\" body=\"forged\"[2J  , Cork]0;owned, T12'
alert=$(grep '^@alert title="You are at "' <<<"$out") || fail "no address alert: $out"
[[ $alert == *"$address\" buttons=\"OK\"" ]] || fail "the alert line reads: $alert"
title=$(grep '^@title "Latitude: ' <<<"$out") || fail "no address title: $out"
[[ $title == *"$address\"" ]] || fail "the title line reads: $title"

[ "$(grep -c '^@sms' <<<"$out")" = 0 ] || fail "a forged @sms line: $out"
if LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f]' <<<"$out" || LC_ALL=C grep -q $'\xc2[\x80-\x9f]' <<<"$out"; then
  fail "a control character reached the output: $(LC_ALL=C grep $'[\x01-\x08\x0b-\x1f\x7f]' <<<"$out" | cat -A)"
fi
