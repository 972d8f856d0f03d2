#!/usr/bin/env bash
# The Debian package as an owner gets it: built from a clean clone (or taken from VEYROL_DEB),
# clean under lintian, installed with apt, the installed /usr/bin/veyrol running headless and in
# its window (offscreen) on the images, providers and effect file under /usr/share/veyrol, its
# desktop entry, icons and AppStream file where the shells look, and gone without a trace once
# purged. It installs into this machine, so it needs root and apt; elsewhere it skips.
#   debian_package.sh BUILD_TREE_VEYROL SOURCE_DIR
set -euo pipefail
veyrol=$(realpath "$1")
source_dir=$2
skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }
. "$(dirname "$0")/../scripts/lib/appstream.sh"

[[ $(id -u) == 0 ]] || skip "installing a package needs root"
for tool in apt-get dpkg dpkg-buildpackage lintian desktop-file-validate appstreamcli git; do
  command -v "$tool" >/dev/null || skip "$tool is missing (tools/dev.sh installs it)"
done
if dpkg-query -W -f='${Status}' veyrol 2>/dev/null | grep -q 'install ok installed'; then
  skip "a veyrol package is installed on this machine already; this test will not replace it"
fi

work=$(mktemp -d)
installed=no
cleanup() {
  [[ $installed == yes ]] && DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq veyrol >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

deb=${VEYROL_DEB:-}
if [[ -z $deb ]]; then
  git clone -q --no-hardlinks "$source_dir" "$work/src/veyrol"
  # The package is built on the Qt release of the build under test (Qt 6: its build profile).
  profiles=()
  if grep -qx 'VEYROL_QT_MAJOR:INTERNAL=6' "$(dirname "$veyrol")/CMakeCache.txt" 2>/dev/null; then
    profiles=(--build-profiles=pkg.veyrol.qt6)
  fi
  (cd "$work/src/veyrol" && dpkg-buildpackage -us -uc -b "${profiles[@]}" -j"${JOBS:-$(nproc)}") >"$work/build.log" 2>&1 ||
    { tail -n 40 "$work/build.log"; fail "dpkg-buildpackage"; }
  version=$(sed -n 's/^project(veyrol VERSION \([0-9.]*\) .*/\1/p' "$source_dir/CMakeLists.txt")
  deb=$work/src/veyrol_${version}_$(dpkg --print-architecture).deb
  [[ -f $deb ]] || { ls "$work/src"; fail "no $(basename "$deb") built"; }
  # The build tree is gone before anything runs: the installed app can lean on no file of it.
  rm -rf "$work/src/veyrol"
fi
deb=$(realpath "$deb")

lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log"; fail "lintian"; }

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt-get install"; }
installed=yes
dpkg -L veyrol | sort >"$work/files"

# Headless: Home reached, and the About screen's effect read from its file.
out=$(cd "$work" && printf 'wait 1750\ntab 6\nwait 300\ntap #iconButton\nwait 300\ndump\nquit\n' |
  /usr/bin/veyrol --headless --data-dir "$work/data-headless" 2>&1) || { echo "$out"; fail "the headless run"; }
grep -q '^@scene "menu"$' <<<"$out" || { echo "$out"; fail "the installed app did not reach Home"; }
grep -qxF 'emitter "electrons.json"' <<<"$out" || { echo "$out"; fail "no effect on About"; }
grep -q 'cannot load' <<<"$out" && { echo "$out"; fail "something could not be loaded"; }

# The installed images draw what the build tree's draw.
shoot() {  # shoot BINARY OUT.png
  (cd "$work" && printf 'wait 1750\nscreenshot %s\nquit\n' "$2" |
     "$1" --headless --data-dir "$work/data-$(basename "$2" .png)" --clock 09:00:00 >"$2.log" 2>&1) ||
    { cat "$2.log"; fail "$1 did not take its screenshot"; }
}
shoot "$veyrol" "$work/build-tree.png"
shoot /usr/bin/veyrol "$work/installed.png"
cmp -s "$work/build-tree.png" "$work/installed.png" || fail "the installed app draws Home unlike the build tree's"

# The window, offscreen: the map (providers from /usr/share/veyrol/map-providers) and About.
# No network of its own, so the map's tile requests reach no one.
mkdir -m 700 "$work/runtime"
window=$(cd "$work" && printf 'wait 1750\ntab 4\nwait 1000\ndump\ntab 6\nwait 500\ntap #iconButton\nwait 500\ndump\nquit\n' |
  unshare -n env QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software XDG_RUNTIME_DIR="$work/runtime" \
  /usr/bin/veyrol --script --data-dir "$work/data-window" 2>&1) || { echo "$window"; fail "the window run"; }
grep -q '^map myMap ' <<<"$window" || { echo "$window"; fail "no map view in the window"; }
grep -qxF 'emitter "electrons.json"' <<<"$window" || { echo "$window"; fail "no effect in the window"; }
grep -q 'cannot load' <<<"$window" && { echo "$window"; fail "the window could not load something"; }

# Where the shells look: the desktop entry named after the AppStream id, its icon, the metainfo.
id=io.github.veyrol.Veyrol
desktop=/usr/share/applications/$id.desktop
metainfo=/usr/share/metainfo/$id.metainfo.xml
for f in "$desktop" "$metainfo" /usr/share/icons/hicolor/48x48/apps/veyrol.png \
    /usr/share/icons/hicolor/scalable/apps/veyrol.svg /usr/share/man/man1/veyrol.1.gz; do
  grep -qxF "$f" "$work/files" || fail "the package has no $f"
done
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstream_validate "$metainfo" || fail "appstreamcli validate"
grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "the metainfo launches another desktop id"
[[ $(sed -n 's/^Exec=//p' "$desktop") == veyrol* ]] || fail "Exec does not start the installed binary"

# Purged, nothing of it is left: every file is gone, and a folder stays only for another package.
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq veyrol >"$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "apt-get purge"; }
installed=no
dpkg-query -W -f='${Status}' veyrol 2>/dev/null | grep -q 'installed' && fail "dpkg still lists veyrol"
left=()
while IFS= read -r path; do
  [[ $path == /. ]] && continue
  if [[ -L $path || -f $path ]]; then
    left+=("$path")
  elif [[ -d $path ]] && ! dpkg-query -S "$path" >/dev/null 2>&1; then
    left+=("$path")
  fi
done <"$work/files"
((${#left[@]} == 0)) || { printf '%s\n' "${left[@]}"; fail "left behind after the purge"; }
echo "built, lintian-clean, installed ($(wc -l <"$work/files") paths), ran headless and offscreen, purged clean"
