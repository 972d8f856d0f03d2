#!/usr/bin/env bash
# The window as a screen reader sees it over AT-SPI, on a virtual X display with a session bus
# and the accessibility bus started here (needs xvfb, at-spi2-core, python3-pyatspi, x11-utils).
#
# The bus and the app are started by lib/atspi_session.sh (which says why the bus is named on
# the root window).
set -euo pipefail
veyrol=$1
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb dbus-run-session xprop /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 0; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "skipped: python3-pyatspi is missing"; exit 0; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
# A build without the window (the sanitizer build) has nothing to show here.
if ! QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software XDG_RUNTIME_DIR="$work/runtime" \
    "$veyrol" --data-dir "$work/probe" --exit-after-first-frame >/dev/null 2>&1; then
  echo "skipped: $veyrol opens no window"
  exit 0
fi
# -noreset: the root window's property must outlive the client that set it.
VEYROL="$veyrol" WORK="$work" XDG_RUNTIME_DIR="$work/runtime" \
  bash "$here/../../tools/with-xvfb.sh" "-noreset -screen 0 1280x800x24" dbus-run-session -- \
  bash "$here/lib/atspi_session.sh" /usr/bin/python3 "$here/atspi_tree.py"
