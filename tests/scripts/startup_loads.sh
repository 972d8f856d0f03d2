#!/usr/bin/env bash
# What the window loads, as the dynamic loader reports it (LD_DEBUG=files) in one stream with the
# app's own lines, offscreen: before its first frame no GIO (nor the GObject, GModule, libmount,
# libblkid, libselinux and libffi behind it) and no image plugin but the JPEG one the splash
# needs; on Home after the splash still no GIO and no Quick Controls, which only fields and
# alerts use; GIO comes with the first message handed over.
set -euo pipefail
veyrol=${1:?usage: startup_loads.sh /path/to/veyrol}
. "$(dirname "$0")/lib/transcript.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
mkdir -p "$work/xdg/data/applications" "$work/xdg/config"
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software XDG_RUNTIME_DIR="$work/runtime"
# No SMS app of the machine's plays a part: the message meets no handler.
export XDG_DATA_HOME="$work/xdg/data" XDG_DATA_DIRS="$work/xdg/data" XDG_CONFIG_HOME="$work/xdg/config" \
  XDG_CONFIG_DIRS="$work/xdg/config"
# A sanitizer build links and loads differently (its libraries are the instrumented program's,
# not the app's); a build without the window has nothing to show here.
if ldd "$veyrol" 2>/dev/null | grep -q libasan; then
  echo "skipped: $veyrol is a sanitizer build"
  exit 0
fi
if ! "$veyrol" --data-dir "$work/probe" --exit-after-first-frame >/dev/null 2>&1; then
  echo "skipped: $veyrol opens no window"
  exit 0
fi

# not_loaded PART WHEN LIB...: no library of the list was started in that part of the stream
not_loaded() {
  local part=$1 when=$2 lib
  shift 2
  for lib in "$@"; do
    if grep -q "calling init: .*/$lib\.so" <<<"$part"; then fail "$lib is loaded $when"; fi
  done
}
gio=(libgio-2.0 libgobject-2.0 libgmodule-2.0 libmount libblkid libselinux libffi)
# Qt 6.8's Qml and Quick libraries link its network library, which links libproxy and with it
# GIO (Debian 13): there GIO loads with the process, before any code of ours, and only the
# image plugins are checked.
gio_checked=yes
if ldd "$veyrol" | grep -q 'libgio-2\.0'; then
  echo "not checked: GIO loads with Qt itself here ($(ldd "$veyrol" | grep -o 'libproxy[^ ]*' | head -n 1) links it)"
  gio=()
  gio_checked=no
fi
# The Qt release the app links (5 or 6) names its libraries.
qt=$(ldd "$veyrol" | sed -n 's/.*libQt\([0-9]\)Core\.so.*/\1/p' | head -n 1)
controls=("libQt${qt}QuickControls2" "libQt${qt}QuickTemplates2" libqtquickcontrols2plugin libqtquicktemplates2plugin)

out=$(LD_DEBUG=files "$veyrol" --data-dir "$work/data" --exit-after-first-frame 2>&1) || fail "veyrol exited with $?"
before=$(sed '/^first frame after /q' <<<"$out")
grep -q '^first frame after ' <<<"$before" || fail "no first frame; the app said: $(tail -n 5 <<<"$out")"
grep -q 'calling init: .*/libqjpeg\.so' <<<"$before" || fail "the splash's JPEG plugin is not loaded: is LD_DEBUG read?"
not_loaded "$before" "before the first frame" "${gio[@]}" libqgif libqico libqsvg

out=$(printf '%s\n' 'wait 2500' 'dump' 'tab 2' 'wait 300' 'switch r1 on' 'wait 300' 'quit' |
  LD_DEBUG=files "$veyrol" --data-dir "$work/data" --script 2>&1) || fail "veyrol exited with $?"
home=$(sed '/^@scene "control"/q' <<<"$out")
grep -qxF '@scene "menu"' <<<"$home" || fail "Home did not come before Control: $(grep '^@' <<<"$out" | head -n 5)"
grep -q '^@scene "control"' <<<"$home" || fail "no Control screen: $(grep '^@' <<<"$out" | tail -n 5)"
not_loaded "$home" "on Home" "${gio[@]}" "${controls[@]}"
message=$(sed '1,/^@scene "control"/d' <<<"$out")
grep -q '^@sms ' <<<"$message" || fail "the switch handed over no message: $(grep '^@' <<<"$message")"
if [[ $gio_checked == yes ]]; then
  grep -q 'calling init: .*/libgio-2\.0\.so' <<<"$message" || fail "GIO was not loaded for the message"
fi

echo "startup_loads: ok"
