#!/usr/bin/env bash
# Sets up a Debian 12 machine for Veyrol, then builds and runs the app (`run`) or builds and
# passes the tests (`test`). Installs the Debian packages that are missing first.
set -euo pipefail

cd "$(dirname "$0")/.."
mode="${1:-}"
case "$mode" in run|test) ;; *) echo "usage: tools/dev.sh run|test" >&2; exit 2 ;; esac

packages=(
  build-essential cmake ninja-build pkg-config
  nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  qtbase5-dev qtdeclarative5-dev qtlocation5-dev qtpositioning5-dev qtquickcontrols2-5-dev
  qml-module-qtlocation qml-module-qtpositioning qml-module-qtquick2 qml-module-qtquick-controls2
  qml-module-qtquick-window2 qml-module-qtquick-particles2 qml-module-qtquick-layouts
  qml-module-qtquick-templates2
  libqt5location5-plugins libqt5positioning5-plugins
  xdg-utils xvfb x11-utils xdotool imagemagick dbus at-spi2-core python3-pyatspi
  fonts-urw-base35 fonts-texgyre fonts-roboto fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  install=(apt-get install -y --no-install-recommends "${missing[@]}")
  if [ "$(id -u)" = 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${install[@]}"
  elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    sudo DEBIAN_FRONTEND=noninteractive apt-get update -qq
    sudo DEBIAN_FRONTEND=noninteractive "${install[@]}"
  else
    echo "Veyrol needs these Debian packages; install them with:" >&2
    echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
fi

build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel

if [ "$mode" = test ]; then
  ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 900
  exit 0
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/veyrol" "${@:2}"
fi
echo "No display here: starting the app on the headless engine instead." >&2
echo "Type commands such as: wait 1800, dump, tab 2, switch r1 on, quit" >&2
exec "$build/veyrol" --headless "${@:2}"
