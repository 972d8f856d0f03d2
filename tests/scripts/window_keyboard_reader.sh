#!/usr/bin/env bash
# The app by keyboard alone (real X keys, xdotool) as a screen reader follows its focus over
# AT-SPI, on a virtual X display with a session bus and the accessibility bus started here, with
# Debian's Orca beside it (started by keyboard_reader.py; what it said is shown on a failure).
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
# A notebook of 200 entries, far more than one screenful of Data's rows.
mkdir -p "$work/data"
/usr/bin/python3 - >"$work/data/data.json" <<'PY'
import json
keys, data = {"1": "sample Key", "sample Key": "sample Key"}, {"sample Key": "Sample Value"}
for i in range(1, 201):
    k = "key%03d" % i
    keys[str(i + 1)], keys[k], data[k] = k, k, "value %d" % i
data["keys"] = keys
print(json.dumps(data))
PY
# -noreset: the root window's property must outlive the client that set it.
status=0
VEYROL="$veyrol" WORK="$work" ORCA_PREFS="$work/orca-prefs" ORCA_LOG="${VEYROL_ORCA_LOG:-$work/orca.log}" \
  XDG_RUNTIME_DIR="$work/runtime" \
  bash "$here/../../tools/with-xvfb.sh" "-noreset -screen 0 1280x800x24" dbus-run-session -- \
  bash "$here/lib/atspi_session.sh" /usr/bin/python3 "$here/keyboard_reader.py" || status=$?
if [ "$status" != 0 ]; then
  echo "--- what Orca said:"
  grep -a 'SPEECH OUTPUT' "${VEYROL_ORCA_LOG:-$work/orca.log}" 2>/dev/null | tail -n 30 || true
fi
exit $status
