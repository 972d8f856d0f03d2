#!/usr/bin/env bash
# The position from GeoClue, as on a phone: a system bus of the test's own (dbus-daemon), Debian's
# geoclue on it reading a receiver behind its NMEA socket, an agent in the phone shell's place,
# and the real window (offscreen, no --nmea) reading its position through Qt's geoclue2 plugin.
# Allowed by its desktop id, the app shows the receiver's fix on the Map and sends it in the SOS
# message. Refused, it gives "No GPS Signal" and ends as asked, and the position that Qt keeps
# from the earlier run is never shown nor sent as the current one; allowed again, at another
# place, it shows the new place, never the kept one.
set -euo pipefail
veyrol=${1:?usage: window_geoclue.sh /path/to/veyrol}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib/transcript.sh"
. "$here/lib/system_bus.sh"
geoclue=/usr/libexec/geoclue
[[ -x $geoclue ]] || { echo "skipped: geoclue-2.0 is not installed"; exit 0; }
command -v dbus-daemon >/dev/null || { echo "skipped: dbus-daemon is missing"; exit 0; }
/usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null || { echo "skipped: python3-gi is missing"; exit 0; }
# geoclue reads its configuration from a fixed path: it runs in a mount namespace of its own
# with the test's file over that path, and a network namespace with no way out.
if [[ $(id -u) == 0 ]]; then isolate=(unshare -m -n); else isolate=(unshare -r -m -n); fi
"${isolate[@]}" true 2>/dev/null || { echo "skipped: no mount namespace here (${isolate[*]})"; exit 0; }

work=$(mktemp -d)
pids=()
stop() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  pids=()
}
bus=
trap 'stop; [[ -n $bus ]] && kill "$bus" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
# The owner's XDG data folder, where Qt's plugin keeps the last position it saw.
mkdir -p "$work/home/share"
probe=$(printf 'quit\n' | XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen "$veyrol" --script --data-dir "$work/probe" 2>&1 || true)
if grep -q 'has no window' <<<"$probe"; then
  echo "this build has no window; nothing to check"
  exit 0
fi

# wait_line FILE TEXT: a line of FILE holds TEXT, at most 60 s of real time.
wait_line() {
  _until=$((SECONDS + 60)); while ((SECONDS < _until)); do
    grep -qF -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.05
  done
  fail "no \"$2\" in $1: $(tail -n 5 "$1")"
}

# geoclue runs as the test's user: it gets what the package's policies give the geoclue user.
user=$(id -un)
start_system_bus "$work" "<policy user=\"$user\"><allow own=\"org.freedesktop.GeoClue2\"/>
    <allow send_interface=\"org.freedesktop.GeoClue2.Agent\" send_path=\"/org/freedesktop/GeoClue2/Agent\"/>
    <allow send_interface=\"org.freedesktop.DBus.Properties\" send_path=\"/org/freedesktop/GeoClue2/Agent\"/></policy>"
bus=$system_bus_pid

# geoclue.conf for a case: the NMEA socket the only source, the app's section as given, and the
# test's agent the only one GeoClue takes.
write_config() {  # write_config FILE ALLOWED
  cat >"$1" <<EOF
[agent]
whitelist=veyrol-test-agent
[network-nmea]
enable=true
nmea-socket=$work/nmea.sock
[3g]
enable=false
[cdma]
enable=false
[modem-gps]
enable=false
[wifi]
enable=false
[compass]
enable=false
[io.github.veyrol.Veyrol]
allowed=$2
system=false
users=
EOF
}

# run_case NAME ALLOWED LATITUDE LONGITUDE SCRIPT: geoclue, the receiver and the agent for one
# run of the app; the app's transcript in $out. The agent refuses whatever it is asked: an app
# that GeoClue does not know by its desktop id gets nothing.
run_case() {
  local name=$1
  write_config "$work/$name.conf" "$2"
  /usr/bin/python3 "$here/lib/nmea_socket.py" "$work/nmea.sock" "$3" "$4" >"$work/$name.nmea.log" 2>&1 &
  pids+=($!)
  wait_line "$work/$name.nmea.log" listening
  G_MESSAGES_DEBUG=Geoclue "${isolate[@]}" sh -c 'mount --bind "$1" /etc/geoclue/geoclue.conf && exec "$2" --timeout 0' \
    sh "$work/$name.conf" "$geoclue" >"$work/$name.geoclue.log" 2>&1 &
  pids+=($!)
  /usr/bin/python3 "$here/lib/geoclue_agent.py" veyrol-test-agent refuse >"$work/$name.agent.log" 2>&1 &
  pids+=($!)
  wait_line "$work/$name.agent.log" "agent ready"
  local status=0
  out=$(printf '%s\n' "$5" | env -u QT_GEOCLUE_APP_DESKTOP_ID XDG_RUNTIME_DIR="$work/runtime" \
    XDG_DATA_HOME="$work/home/share" XDG_CONFIG_HOME="$work/home/config" XDG_CACHE_HOME="$work/home/cache" \
    XDG_DATA_DIRS="$work/no-apps" QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
    timeout 120 "$veyrol" --script --data-dir "$work/data-$name" 2>"$work/$name.err") || status=$?
  stop
  [[ $status == 0 ]] || { grep '^@' <<<"$out" | tail -n 20 >&2; tail -n 5 "$work/$name.err" >&2; fail "$name: veyrol ended with $status"; }
  if grep -q '^asked' "$work/$name.agent.log"; then
    fail "$name: GeoClue did not know the app by its desktop id: $(cat "$work/$name.agent.log")"
  fi
}

sos_script='wait 1800
tab 4
until "Current location:" 30000
tap "SoS"
until "@sms"
alert "OK"
quit'

# Allowed: the receiver's fix, through GeoClue.
run_case allowed true 48.15 11.575 "$sos_script"
expect_not "$out" '@error'
expect "$out" '@title "Current location:\n48.15, 11.575"'
grep -qE '^@sms shown=no to="" body="Current location:\\n48\.15, 11\.575\\nat : [0-9]{2}:[0-9]{2}:[0-9]{2} hrs"$' <<<"$out" ||
  { printf '%s\n' "$out" >&2; fail "allowed: no SOS message with GeoClue's fix"; }
grep -q connected "$work/allowed.nmea.log" || fail "allowed: geoclue never read the receiver"
# What the next cases must not take for a current position.
[[ -s $work/home/share/qtposition-geoclue2 ]] || fail "Qt kept no position from the first run"

# Refused by GeoClue's configuration: "No GPS Signal", not a wait without end, and nothing of
# the kept position.
run_case refused false 48.15 11.575 'wait 1800
tab 4
until "No GPS Signal" 30000
alert "Okay"
tap "SoS"
until "@sms"
alert "OK"
quit'
expect_not "$out" '@error'
expect "$out" '@alert title="No GPS Signal" message="Can'"'"'t sync with GPS." buttons="Okay"'
expect_not "$out" '48.15'
grep -q "disallowed by configuration" "$work/refused.geoclue.log" ||
  fail "refused: geoclue did not refuse the app: $(tail -n 5 "$work/refused.geoclue.log")"

# Allowed again, somewhere else: the new place, not the one Qt kept.
run_case moved true -33.85 151.2 "$sos_script"
expect_not "$out" '@error'
expect "$out" '@title "Current location:\n-33.85, 151.2"'
expect_not "$out" '48.15'
grep -qE '^@sms shown=no to="" body="Current location:\\n-33\.85, 151\.2\\nat : [0-9:]+ hrs"$' <<<"$out" ||
  { printf '%s\n' "$out" >&2; fail "moved: no SOS message with the new fix"; }
echo "window_geoclue: ok"
