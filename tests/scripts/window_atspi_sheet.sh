#!/usr/bin/env bash
# The compose sheet in the window as a screen reader sees it over AT-SPI (atspi_sheet.py), on a
# virtual X display with a session bus and the accessibility bus started by lib/atspi_session.sh.
# --sms=modem: the sheet opens whether or not the machine has an SMS app.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/window_probe.sh"
veyrol=$1
here=$(cd "$(dirname "$0")" && pwd)
need_tools Xvfb dbus-run-session xprop xdotool /usr/libexec/at-spi-bus-launcher
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "skipped: python3-pyatspi is missing"; exit 0; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
need_window "$veyrol" "$work/runtime"
mkdir -p "$work/data"
printf '{"iotSimNo":"+44 (7700) 900.001"}' >"$work/data/settings.json"
VEYROL="$veyrol" VEYROL_ARGS="--sms=modem" WORK="$work" XDG_RUNTIME_DIR="$work/runtime" \
  bash "$here/../../tools/with-xvfb.sh" "-noreset -screen 0 1280x800x24" dbus-run-session -- \
  bash "$here/lib/atspi_session.sh" /usr/bin/python3 "$here/atspi_sheet.py"
