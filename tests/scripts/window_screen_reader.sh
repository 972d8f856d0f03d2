#!/usr/bin/env bash
# The window as a screen reader reads it, with the pointer and keys sent to a virtual X server
# (xdotool), over the accessibility bus; Debian's Orca runs beside it (started by
# screen_reader.py), its speech going to its debug log only (no speech synthesizer here: the
# log's "SPEECH OUTPUT" lines are what it would say). Orca must read the tree without an error
# and speak the alert.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/window_probe.sh"
veyrol=$1
here=$(cd "$(dirname "$0")" && pwd)
need_tools Xvfb dbus-run-session xprop xdotool /usr/libexec/at-spi-bus-launcher
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "skipped: python3-pyatspi is missing"; exit 0; }
command -v orca >/dev/null || { echo "skipped: orca is missing (apt-get install orca)"; exit 0; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime" "$work/orca-prefs"
need_window "$veyrol" "$work/runtime"

# The app finds no handler for sms: links (its own empty data folders), so a relay switch brings
# the "SMS not supported" alert.
mkdir -p "$work/share" "$work/config"
cat >"$work/veyrol" <<APP
#!/bin/sh
XDG_DATA_HOME="$work/share" XDG_DATA_DIRS="$work/share" XDG_CONFIG_HOME="$work/config" exec "$veyrol" "\$@"
APP
chmod +x "$work/veyrol"
# -noreset: the root window's property must outlive the client that set it.
status=0
VEYROL="$work/veyrol" WORK="$work" ORCA_PREFS="$work/orca-prefs" ORCA_LOG="${VEYROL_ORCA_LOG:-$work/orca.log}" XDG_RUNTIME_DIR="$work/runtime" \
  bash "$here/../../tools/with-xvfb.sh" "-noreset -screen 0 1280x800x24" dbus-run-session -- \
  bash "$here/lib/atspi_session.sh" /usr/bin/python3 "$here/screen_reader.py" || status=$?
if [ "$status" != 0 ]; then
  echo "--- what Orca said:"
  grep -a 'SPEECH OUTPUT' "${VEYROL_ORCA_LOG:-$work/orca.log}" 2>/dev/null | tail -n 30 || true
fi
exit $status
