#!/usr/bin/env bash
# Sets up a Debian 12 or 13 machine for Veyrol, then builds and runs the app (`run`) or builds and
# passes the tests (`test`). Installs the Debian packages that are missing first.
set -euo pipefail

cd "$(dirname "$0")/.."
mode="${1:-}"
case "$mode" in run|test|build|packages) ;; *) echo "usage: tools/dev.sh run|test|build|packages" >&2; exit 2 ;; esac

# The Qt release: 5 on Debian 12 (its Qt 6.4 has no QtLocation), 6 on Debian 13 and later
# (Qt 6.8 with QtLocation; Debian 13 still has 5.15 too). VEYROL_QT=5|6 picks one.
qt="${VEYROL_QT:-}"
if [[ $qt != 5 && $qt != 6 ]]; then
  qt=5
  if [[ -r /etc/os-release ]]; then
    # shellcheck disable=SC1091
    version_id=$(. /etc/os-release && echo "${VERSION_ID:-}")
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    if [[ ${version_id%%.*} =~ ^[0-9]+$ && ${version_id%%.*} -ge 13 ]] || [[ $codename =~ ^(trixie|forky|sid)$ ]]; then
      qt=6
    fi
  fi
fi
qt5_packages=(
  qtbase5-dev qtdeclarative5-dev qtlocation5-dev qtpositioning5-dev qtquickcontrols2-5-dev
  qml-module-qtlocation qml-module-qtpositioning qml-module-qtquick2 qml-module-qtquick-controls2
  qml-module-qtquick-window2 qml-module-qtquick-particles2 qml-module-qtquick-layouts
  qml-module-qtquick-templates2
  libqt5location5-plugins libqt5positioning5-plugins qtwayland5
)
qt6_packages=(
  qt6-base-dev qt6-declarative-dev qt6-location-dev qt6-positioning-dev qt6-qpa-plugins
  qml6-module-qtlocation qml6-module-qtpositioning qml6-module-qtquick qml6-module-qtquick-controls
  qml6-module-qtquick-window qml6-module-qtquick-particles qml6-module-qtquick-layouts
  qml6-module-qtquick-templates qml6-module-qtqml-workerscript qml6-module-qtquick-shapes
  qt6-location-plugins libqt6positioning6-plugins qt6-wayland
)
qt_packages_name=qt${qt}_packages[@]
packages=(
  build-essential cmake ninja-build pkg-config
  nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  "${!qt_packages_name}"
  xdg-utils xvfb x11-utils xdotool imagemagick dbus at-spi2-core python3-pyatspi orca
  fonts-urw-base35 fonts-texgyre fonts-roboto fonts-dejavu-core
  desktop-file-utils appstream
  xauth libgl1-mesa-dri hyperfine
  phoc grim squeekboard weston libwayland-dev matchbox-window-manager
  geoclue-2.0 python3-gi chatty
  libglib2.0-dev clang locales zlib1g-dev strace time iproute2
  dpkg-dev debhelper lintian
)
# `tools/dev.sh packages` prints the list (tools/debian13-root.sh makes its root with it).
if [ "$mode" = packages ]; then
  echo "${packages[*]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  # Another install under way (a second build beside this one) is waited for, not failed on.
  install=(apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends "${missing[@]}")
  if [ "$(id -u)" = 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 update -qq
    DEBIAN_FRONTEND=noninteractive "${install[@]}"
  elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    sudo DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 update -qq
    sudo DEBIAN_FRONTEND=noninteractive "${install[@]}"
  else
    echo "Veyrol needs these Debian packages; install them with:" >&2
    echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
fi

# A decimal-comma locale, so the tests that check numbers under one run instead of skipping.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  generate=(localedef -i de_DE -c -f UTF-8 de_DE.UTF-8)
  if [ "$(id -u)" = 0 ]; then
    "${generate[@]}" || echo "Could not generate de_DE.UTF-8; the locale tests will skip." >&2
  elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    sudo "${generate[@]}" || echo "Could not generate de_DE.UTF-8; the locale tests will skip." >&2
  else
    echo "No de_DE.UTF-8 locale; the locale tests will skip (sudo ${generate[*]} adds it)." >&2
  fi
fi

# VEYROL_BUILD names the build folder (tools/debian13-root.sh builds beside this machine's build/).
build="${VEYROL_BUILD:-build}"
# VEYROL_WERROR=ON (as CI sets it) turns warnings into errors; VEYROL_QT=5|6 insists on a Qt.
qt_option=()
if [[ -n ${VEYROL_QT:-} ]]; then qt_option=(-DVEYROL_QT="$VEYROL_QT"); fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEYROL_WERROR="${VEYROL_WERROR:-OFF}" \
  "${qt_option[@]}" >/dev/null
jobs="${JOBS:-$(nproc)}"
# `run` needs only the app; the tests and benchmarks are built for `test` and `build`.
if [ "$mode" = test ] || [ "$mode" = build ]; then
  cmake --build "$build" --parallel "$jobs"
else
  cmake --build "$build" --parallel "$jobs" --target veyrol
fi

if [ "$mode" = build ]; then
  exit 0
fi
if [ "$mode" = test ]; then
  # The Debian package's test installs into the machine: CI runs it as a step of its own.
  ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 900 -LE package
  exit 0
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/veyrol" "${@:2}"
fi
echo "No display here: starting the app on the headless engine instead." >&2
echo "Type commands such as: wait 1800, dump, tab 2, switch r1 on, quit" >&2
exec "$build/veyrol" --headless "${@:2}"
