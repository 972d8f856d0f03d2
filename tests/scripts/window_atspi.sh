#!/usr/bin/env bash
# The window as a screen reader sees it over AT-SPI, on a virtual X display with a session bus
# and the accessibility bus started here (needs xvfb, at-spi2-core, python3-pyatspi, x11-utils).
#
# Qt 5.15 finds the accessibility bus synchronously only through the X root window's
# AT_SPI_BUS property; asked over the session bus, its answer comes after Qt's bridge has
# already tried to register on a bus it is not yet connected to ("Not connected to D-Bus
# server"), and the bridge never tries again. Desktop sessions set the property; Debian's
# at-spi-bus-launcher alone does not, so this test sets it as a session would.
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
cat >"$work/inner.sh" <<'INNER'
set -euo pipefail
/usr/libexec/at-spi-bus-launcher --launch-immediately 2>/dev/null &
launcher=$!
address=""
for _ in $(seq 100); do
  address=$(dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress 2>/dev/null |
    sed -n 's/.*string "\(.*\)"/\1/p' || true)
  [ -n "$address" ] && [ -S "$(sed 's/^unix:path=\([^,]*\).*/\1/' <<<"$address")" ] && break
  sleep 0.05
done
[ -n "$address" ] || { echo "no accessibility bus"; exit 1; }
xprop -root -f AT_SPI_BUS 8s -set AT_SPI_BUS "$address"
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$VEYROL" --data-dir "$WORK/data" >"$WORK/app.log" 2>&1 &
app=$!
status=0
/usr/bin/python3 "$HERE/atspi_tree.py" || status=$?
kill "$app" "$launcher" 2>/dev/null || true
wait "$app" 2>/dev/null || true
exit $status
INNER
# -noreset: the root window's property must outlive the client that set it.
VEYROL="$veyrol" WORK="$work" HERE="$here" XDG_RUNTIME_DIR="$work/runtime" \
  bash "$here/../../tools/with-xvfb.sh" "-noreset -screen 0 1280x800x24" dbus-run-session -- bash "$work/inner.sh"
