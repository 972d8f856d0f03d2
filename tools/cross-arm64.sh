#!/usr/bin/env bash
# Builds Veyrol and its tests for arm64 (the phones' processor) on this x86-64 Debian 12 machine,
# runs the tests under qemu-user, and builds the arm64 .deb.
#   tools/cross-arm64.sh [BUILD_DIR]      (default build-arm64; the .deb lands beside the clone)
#   VEYROL_ARM64_ROOT=DIR tools/cross-arm64.sh ...   (the arm64 root in DIR, kept between runs)
# The arm64 libraries come from an arm64 root made with mmdebstrap inside BUILD_DIR, not from
# arm64 packages installed on this machine: Debian's multi-arch packages must match the native
# ones version for version, which would upgrade this machine's libc, systemd and Mesa.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
build=$(realpath -m "${1:-build-arm64}")
# VEYROL_ARM64_ROOT puts the arm64 root elsewhere, to be kept from one build folder to the next;
# it is made anew whenever the package list below changes.
sysroot=$(realpath -m "${VEYROL_ARM64_ROOT:-$build/sysroot}")
jobs="${JOBS:-$(nproc)}"
[[ $(id -u) == 0 ]] || { echo "tools/cross-arm64.sh installs packages and makes a root: run it as root" >&2; exit 1; }

host=(crossbuild-essential-arm64 qemu-user-static mmdebstrap cmake ninja-build pkg-config dpkg-dev debhelper
      qtbase5-dev-tools)
missing=()
for p in "${host[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# What the build, the tests and the app load on arm64.
target=(libc6-dev libstdc++-12-dev nlohmann-json3-dev libgtest-dev libgmock-dev libglib2.0-dev libglib2.0-bin libmm-glib-dev libwayland-dev
        qtbase5-dev qtdeclarative5-dev qtlocation5-dev qtpositioning5-dev qtquickcontrols2-5-dev
        qml-module-qtlocation qml-module-qtpositioning qml-module-qtquick2 qml-module-qtquick-controls2
        qml-module-qtquick-window2 qml-module-qtquick-particles2 qml-module-qtquick-layouts
        qml-module-qtquick-templates2 libqt5location5-plugins libqt5positioning5-plugins
        fonts-urw-base35 fonts-texgyre fonts-roboto fonts-dejavu-core)
stamp=$sysroot/.veyrol-packages
# One build at a time makes or checks a root that others may share.
mkdir -p "$(dirname "$sysroot")"
exec 9>"$sysroot.lock"
flock 9
if [[ ! -f $stamp || $(cat "$stamp") != "${target[*]}" ]]; then
  rm -rf "$sysroot"
  mkdir -p "$build"
  # The machine's own package sources; the downloaded packages are kept for their control files.
  sources=/etc/apt/sources.list.d/debian.sources
  [[ -f $sources ]] || sources=/etc/apt/sources.list
  mmdebstrap --quiet --arch=arm64 --variant=extract --skip=download/empty --skip=cleanup/apt/cache \
    --include="$(IFS=,; echo "${target[*]}")" bookworm "$sysroot" "$sources"
  # A package database for dpkg-shlibdeps alone (nothing is installed into the root): which
  # package holds each library, named by its path inside the root, and its symbols and shlibs.
  admin=$sysroot/var/lib/dpkg
  echo 1 >"$admin/info/format"
  for deb in "$sysroot"/var/cache/apt/archives/*.deb; do
    name=$(dpkg-deb -f "$deb" Package)
    [[ $(dpkg-deb -f "$deb" Multi-Arch) == same ]] && name=$name:arm64
    dpkg-deb -f "$deb" Package Version Architecture Multi-Arch Source Provides Maintainer Description
    printf 'Status: install ok installed\n\n'
    dpkg-deb -c "$deb" | awk -v root="$sysroot" '{ p = $6; sub(/^\./, "", p); sub(/\/$/, "", p); print root p }' \
      >"$admin/info/$name.list"
    control=$(mktemp -d)
    dpkg-deb -e "$deb" "$control"
    for f in symbols shlibs; do
      if [[ -f $control/$f ]]; then cp "$control/$f" "$admin/info/$name.$f"; fi
    done
    rm -rf "$control"
  done >"$admin/status"
  echo "${target[*]}" >"$stamp"
fi
# qemu looks up every path in the root first: its device nodes (a /dev/ptmx outside any devpts)
# would stand in for the machine's, so the tests' pseudo-terminals would fail with ENODEV.
rm -rf "$sysroot/dev"
flock -u 9

# The app and its tests.
cmake -S . -B "$build/tree" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/toolchain-arm64.cmake" \
  -DVEYROL_SYSROOT="$sysroot" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEYROL_BENCH=OFF \
  -DVEYROL_WERROR="${VEYROL_WERROR:-OFF}" >/dev/null
cmake --build "$build/tree" --parallel "$jobs"

# Under qemu-user a program runs only when started through qemu: the test programs are, but a
# program they start in turn is not (this machine has no binfmt handler for arm64, and adding
# one would change the kernel's for every other user). So left out here, and run natively:
# - the scripts in tests/scripts and the package test, which start the veyrol binary by path;
# - the window tests on an X server (label xvfb), which tools/with-xvfb.sh starts by path;
# - StoreCrashTest.KilledAppLeavesEveryValueOldOrNew, which starts the app to kill it;
# - store.permissions_as_unprivileged_user, which starts the test program as another user;
# - the SMS hand-over cases: each starts a session bus and D-Bus apps of its own (QProcess), and
#   GIO starts the handler through gio-launch-desktop. A QProcess under qemu-user may hold no
#   real process id, and ending it then signals every process of the user (kill(-1)).
skip='^(script\.|package\.debian|StoreCrashTest\.KilledAppLeavesEveryValueOldOrNew$|store\.permissions_as_unprivileged_user$'
skip+='|SmsHandOverTest\.|Apps/DropperTest\.|Cases/HandlerEntryTest\.|Cases/ExecLineTest\.)'
QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
  ctest --test-dir "$build/tree" --output-on-failure --parallel "$jobs" --timeout 900 -LE xvfb -E "$skip"

# The arm64 package, from a clean clone, its libraries' dependencies read from the arm64 root.
rm -rf "$build/deb"
git clone -q --no-hardlinks "$source_dir" "$build/deb/veyrol"
(cd "$build/deb/veyrol" && VEYROL_SYSROOT="$sysroot" DEB_BUILD_OPTIONS="nocheck parallel=$jobs" \
  dpkg-buildpackage -us -uc -b -aarm64 -d)
deb=$(ls "$build"/deb/veyrol_*_arm64.deb)

# The packaged binary, unpacked, runs on the images, providers and effect file packed beside it.
rm -rf "$build/unpacked"
dpkg-deb -x "$deb" "$build/unpacked"
out=$(cd "$build" && printf 'wait 1750\ntab 6\nwait 300\ntap #iconButton\nwait 300\ndump\nquit\n' |
  qemu-aarch64-static -L "$sysroot" "$build/unpacked/usr/bin/veyrol" --headless --data-dir "$build/run-data" 2>&1) ||
  { echo "$out"; echo "the packaged arm64 binary did not run" >&2; exit 1; }
rm -rf "$build/run-data"
grep -q '^@scene "menu"$' <<<"$out" && grep -qxF 'emitter "electrons.json"' <<<"$out" ||
  { echo "$out"; echo "the packaged arm64 binary did not reach Home and the effect" >&2; exit 1; }
echo "built, tested under qemu, packaged and run: $deb"
