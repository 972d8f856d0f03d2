# A system bus of the test's own, as Debian's is set up (everything shut, the installed
# packages' policies opening what they serve), for the scripts that source this file:
#   start_system_bus DIR [POLICY_XML]
# listens at DIR/system_bus_socket, exports DBUS_SYSTEM_BUS_ADDRESS and sets system_bus_pid.
# POLICY_XML opens what the test's own services need.
start_system_bus() {
  local dir=$1 extra=${2:-}
  cat >"$dir/system_bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <auth>EXTERNAL</auth>
  <listen>unix:path=$dir/system_bus_socket</listen>
  <policy context="default">
    <allow user="*"/>
    <deny own="*"/>
    <deny send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus.Introspectable"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus.Properties"/>
  </policy>
  <!-- Where the packages put their policies: Debian 13's geoclue in /usr/share. -->
  <includedir>/usr/share/dbus-1/system.d</includedir>
  <includedir>/etc/dbus-1/system.d</includedir>
  $extra
</busconfig>
CONF
  dbus-daemon --config-file="$dir/system_bus.conf" --nofork --print-address=1 >"$dir/system_bus.address" 2>"$dir/system_bus.err" &
  system_bus_pid=$!
  local _
  _until=$((SECONDS + 60)); while ((SECONDS < _until)); do
    grep -q '^unix:' "$dir/system_bus.address" 2>/dev/null && break
    kill -0 "$system_bus_pid" 2>/dev/null || { echo "dbus-daemon did not start: $(cat "$dir/system_bus.err")" >&2; return 1; }
    sleep 0.05
  done
  grep -q '^unix:' "$dir/system_bus.address" || { echo "dbus-daemon gave no address" >&2; return 1; }
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/system_bus_socket"
}
