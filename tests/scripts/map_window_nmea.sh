#!/usr/bin/env bash
# The real window (`veyrol --script`, offscreen) on receiver logs written here: only a sentence
# that says it is a fix gives the Map's "Current location", the SOS message and the position the
# Control screen's notice takes from LocationRecord. One log has no fix for its first seconds
# and loses the fix again, at other places each time; the other is GGA only, south and west,
# with a date sentence 44 s ahead, a bad checksum, junk and 32 MB of NUL bytes before its fixes.
set -euo pipefail
veyrol=${1:?usage: map_window_nmea.sh /path/to/veyrol}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/lib/transcript.sh"
mkdir -p "$work/runtime"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME="$work/cache" QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
# No SMS app of the machine's (chatty, say) takes the messages: each one meets the alert.
export XDG_DATA_HOME="$work/share" XDG_DATA_DIRS="$work/share" XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/config"

probe=$(printf 'quit\n' | "$veyrol" --script --data-dir "$work/probe" 2>&1 || true)
if grep -q 'has no window' <<<"$probe"; then
  echo "this build has no window; nothing to check"
  exit 0
fi

# Writes sentences with their checksums; "raw:" lines go out as they are, "nul:N" as N MB of NULs.
write_log() {
  python3 -c '
import sys
out = sys.stdout.buffer
for line in sys.stdin.read().splitlines():
    if line.startswith("raw:"):
        out.write(line[4:].encode() + b"\r\n")
    elif line.startswith("nul:"):
        out.write(b"\0" * (int(line[4:]) * 1024 * 1024))
    else:
        sum = 0
        for c in line:
            sum ^= ord(c)
        out.write(b"$%s*%02X\r\n" % (line.encode(), sum))
' >"$1"
}

run() {  # run LOG SCRIPT
  printf '%s\n' "$2" | timeout 90 "$veyrol" --script --data-dir "$work/data-$RANDOM" --nmea "$1" 2>"$work/err" ||
    { tail -n 20 "$work/err" >&2; fail "veyrol ended with $?"; }
}

# Hamburg while the receiver has no fix, then fixes at 48.15, 11.575, then the fix is lost at
# 48.175, 11.6 for six seconds.
{
  for s in 00 01 02 03; do
    echo "GPRMC,1015$s.00,V,5333.000,N,00959.000,E,,,240626,,,N"
    echo "GPGGA,1015$s.00,5333.000,N,00959.000,E,0,00,99.9,,,,,,"
  done
  for s in 04 05 06; do
    echo "GPRMC,1015$s.00,A,4809.000,N,01134.500,E,0.0,0.0,240626,,,A"
    echo "GPGGA,1015$s.00,4809.000,N,01134.500,E,1,08,0.9,519.0,M,47.0,M,,"
  done
  for s in 07 08 09 10 11 12; do
    echo "GPGGA,1015$s.00,4810.500,N,01136.000,E,0,00,99.9,,,,,,"
    echo "GPRMC,1015$s.00,V,4810.500,N,01136.000,E,,,240626,,,N"
  done
} | write_log "$work/loss.nmea"

# The screen's reads retry for ten seconds: the fix comes four seconds in; SoS is sent while the
# fix is lost.
out=$(run "$work/loss.nmea" 'wait 1800
tab 4
wait 9000
tap "SoS"
wait 300
alert "OK"
tab 2
wait 500
tap "Lvl 3"
wait 300
quit')
expect_not "$out" '@error'
expect "$out" '@title "Current location:\n48.15, 11.575"'
expect_not "$out" '53.55'
expect_not "$out" '48.175'
grep -qE '^@sms shown=(yes|no) to="" body="Current location:\\n48\.15, 11\.575\\nat : [0-9]{2}:[0-9]{2}:[0-9]{2} hrs"$' <<<"$out" ||
  { printf '%s\n' "$out" >&2; fail "no SOS message with the fix"; }
grep -qE '^@sms shown=(yes|no) to="" body="Parked at Level 3 at [0-9:]+ hrs\\nLocation : 48\.15, 11\.575"$' <<<"$out" ||
  { printf '%s\n' "$out" >&2; fail "the parking notice does not carry the fix"; }

# GGA only, with GSA and ZDA, south of the equator and west of Greenwich, then five seconds
# later east of it.
write_log "$work/gga.nmea" <<'LOG'
GNGGA,120000.00,2254.000,S,04312.000,W,1,08,0.9,10.0,M,-5.0,M,,
GNGSA,A,3,04,05,09,12,,,,,,,,,2.5,1.3,2.1
GNZDA,120044.00,01,01,2026,00,00
raw:$GNGGA,120001.00,5333.000,N,00959.000,E,1,08,0.9,10.0,M,-5.0,M,,*00
raw:not a sentence
raw:$GNGGA,120001.00,5333.0
nul:32
GNGGA,120001.00,2254.000,S,04312.000,W,1,08,0.9,10.0,M,-5.0,M,,
GNZDA,120001.00,01,01,2026,00,00
GNGGA,120005.00,3351.000,S,15112.000,E,1,08,0.9,10.0,M,-5.0,M,,
LOG
# The screen shows the first fix; SoS, sent after the last one came, carries that.
out=$(run "$work/gga.nmea" 'wait 1800
tab 4
wait 8000
tap "SoS"
wait 300
alert "OK"
tab 2
wait 500
tap "Lvl 3"
wait 300
quit')
expect_not "$out" '@error'
expect "$out" '@title "Current location:\n-22.9, -43.2"'
expect_not "$out" '53.55'
grep -qE '^@sms shown=(yes|no) to="" body="Current location:\\n-33\.85, 151\.2\\nat : [0-9:]+ hrs"$' <<<"$out" ||
  { printf '%s\n' "$out" >&2; fail "no SOS message with the last fix"; }
grep -qE '^@sms shown=(yes|no) to="" body="Parked at Level 3 at [0-9:]+ hrs\\nLocation : -33\.85, 151\.2"$' <<<"$out" ||
  { printf '%s\n' "$out" >&2; fail "the parking notice does not carry the last fix"; }
echo "map_window_nmea: ok"
