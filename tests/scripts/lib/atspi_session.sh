#!/usr/bin/env bash
# Inside a session bus (dbus-run-session) on an X display: starts the accessibility bus, names
# it on the root window as a desktop session does, starts the app on it, runs the check
# (COMMAND ARGS...), and ends the app and the bus. The exit status is the check's.
#
#   VEYROL=... WORK=... atspi_session.sh COMMAND [ARGS...]
#
# Qt 5.15 finds the accessibility bus synchronously only through the X root window's
# AT_SPI_BUS property; asked over the session bus, its answer comes after Qt's bridge has
# already tried to register on a bus it is not yet connected to ("Not connected to D-Bus
# server"), and the bridge never tries again. Desktop sessions set the property; Debian's
# at-spi-bus-launcher alone does not, so this sets it as a session would.
set -euo pipefail
/usr/libexec/at-spi-bus-launcher --launch-immediately 2>/dev/null &
launcher=$!
address=""
_until=$((SECONDS + 60)); while ((SECONDS < _until)); do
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
"$@" || status=$?
kill "$app" "$launcher" 2>/dev/null || true
wait "$app" 2>/dev/null || true
exit $status
