#!/usr/bin/env bash
# About's facts and Data's rows as tables over AT-SPI, on a virtual X display with a session bus
# and the accessibility bus started here (needs xvfb, at-spi2-core, python3-pyatspi, x11-utils).
#
# The bus and the app are started by lib/atspi_session.sh (which says why the bus is named on
# the root window).
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/window_probe.sh"
veyrol=$1
here=$(cd "$(dirname "$0")" && pwd)
need_tools Xvfb dbus-run-session xprop /usr/libexec/at-spi-bus-launcher
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "skipped: python3-pyatspi is missing"; exit 0; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
need_window "$veyrol" "$work/runtime"
# -noreset: the root window's property must outlive the client that set it.
VEYROL="$veyrol" WORK="$work" XDG_RUNTIME_DIR="$work/runtime" \
  bash "$here/../../tools/with-xvfb.sh" "-noreset -screen 0 1280x800x24" dbus-run-session -- \
  bash "$here/lib/atspi_session.sh" /usr/bin/python3 "$here/atspi_tables.py"
