#!/usr/bin/env bash
# `cmake --install` into a fresh prefix gives a working app: the installed binary draws its
# screens with the images installed beside it (not the source tree's, even after the prefix is
# moved), the desktop entry, icons and AppStream file are complete and pass their validators, and
# every file and folder has a fixed mode whatever the installer's umask.
set -euo pipefail
veyrol=$1
build=$(cd "$(dirname "$veyrol")" && pwd)
[[ -f $build/CMakeCache.txt ]] || { echo "no CMake build tree at $build"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset VEYROL_ASSETS DESTDIR

fail() { echo "FAIL: $*"; exit 1; }
. "$(dirname "$0")/lib/appstream.sh"

# PNG reading and writing with the standard library only, and the checks on the metadata files.
cat >"$work/check.py" <<'EOF'
import struct, sys, zlib
import xml.etree.ElementTree as ET

def chunks(data):
    pos = 8
    while pos < len(data):
        n, kind = struct.unpack('>I4s', data[pos:pos + 8])
        yield kind, data[pos + 8:pos + 8 + n]
        pos += 12 + n

def read_png(path):
    data = open(path, 'rb').read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        sys.exit(f'{path}: not a PNG')
    idat = b''
    for kind, body in chunks(data):
        if kind == b'IHDR':
            w, h, depth, ctype, _, _, interlace = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
    if depth != 8 or interlace or ctype not in (2, 6):
        sys.exit(f'{path}: expected 8-bit RGB or RGBA, not interlaced')
    ch = 3 if ctype == 2 else 4
    raw = zlib.decompress(idat)
    stride = w * ch
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(h):
        f, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - ch] if x >= ch else 0
            b = prev[x]
            c = prev[x - ch] if x >= ch else 0
            if f == 1: line[x] = (line[x] + a) & 255
            elif f == 2: line[x] = (line[x] + b) & 255
            elif f == 3: line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, ch)])
        prev = line
    return w, h, rows

def png_size(path):
    data = open(path, 'rb').read()
    kind, body = next(chunks(data))
    return struct.unpack('>II', body[:8])

def tab_bar(rows):
    # The tab bar is the bottom 50 content units: 100 rows in a screenshot at scale 2.
    return [px for row in rows[-100:] for px in row]

cmd, args = sys.argv[1], sys.argv[2:]
if cmd == 'solid':  # solid FILE W H R G B
    path, w, h, r, g, b = args[0], *map(int, args[1:])
    line = b'\0' + bytes((r, g, b)) * w
    ihdr = struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    open(path, 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) +
                           chunk(b'IDAT', zlib.compress(line * h)) + chunk(b'IEND', b''))
elif cmd == 'same':  # same A B: the same pixels
    (wa, ha, a), (wb, hb, b) = read_png(args[0]), read_png(args[1])
    if (wa, ha) != (wb, hb):
        sys.exit(f'sizes differ: {wa}x{ha} and {wb}x{hb}')
    differ = sum(pa != pb for ra, rb in zip(a, b) for pa, pb in zip(ra, rb))
    if differ:
        sys.exit(f'{differ} pixels differ')
elif cmd == 'tabbar-drawn':  # the tab bar's images are there: without them it is mostly white
    pixels = tab_bar(read_png(args[0])[2])
    share = sum(min(px) < 245 for px in pixels) / len(pixels)
    if share < 0.5:
        sys.exit(f'only {share:.0%} of the tab bar is not white: its images are missing')
elif cmd == 'tabbar-colour':  # tabbar-colour FILE R G B: most of the tab bar has this colour
    colour = tuple(map(int, args[1:4]))
    pixels = tab_bar(read_png(args[0])[2])
    share = sum(px == colour for px in pixels) / len(pixels)
    if share < 0.5:
        sys.exit(f'only {share:.0%} of the tab bar has the colour {colour}')
elif cmd == 'png-size':  # png-size FILE W H
    size = png_size(args[0])
    if size != (int(args[1]), int(args[2])):
        sys.exit(f'{args[0]} is {size[0]}x{size[1]}, not {args[1]}x{args[2]}')
elif cmd == 'metainfo':  # metainfo FILE DESKTOP_ID VERSION
    path, desktop_id, version = args
    root = ET.parse(path).getroot()
    problems = []
    launchables = [e.text for e in root.findall('launchable')]
    if launchables != [desktop_id]:
        problems.append(f'launchable {launchables}, not [{desktop_id!r}]')
    # The project has no public home yet: a URL here could only be a made-up one.
    urls = [e.text for e in root.iter() if e.text and '://' in e.text]
    urls += [v for e in root.iter() for v in e.attrib.values() if '://' in v]
    if urls:
        problems.append(f'URLs to no real place: {urls}')
    if root.find('id').text + '.desktop' != desktop_id:
        problems.append(f'the desktop id {desktop_id!r} is not named after the id {root.find("id").text!r}')
    if not root.findall('requires/display_length'):
        problems.append('no display length required')
    if root.find('content_rating') is None:
        problems.append('no content rating')
    releases = [e.get('version') for e in root.findall('releases/release')]
    if not releases or releases[0] != version:
        problems.append(f'newest release {releases[:1]}, but the project is version {version}')
    if problems:
        sys.exit('; '.join(problems))
else:
    sys.exit(f'unknown check {cmd}')
EOF
check() { python3 "$work/check.py" "$@" || fail "$1 ${*:2}"; }

# Installed under the loosest umask, the modes are still those of a system's own files.
prefix=$work/prefix
(umask 000 && cmake --install "$build" --prefix "$prefix") >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install"; }
modes=$(cd "$prefix" && find . -mindepth 1 -printf '%y %m %p\n' | sort -k3)
wrong=$(awk '($1 == "d" && $2 != "755") || ($1 == "f" && $3 == "./bin/veyrol" && $2 != "755") ||
             ($1 == "f" && $3 != "./bin/veyrol" && $2 != "644") || ($1 != "d" && $1 != "f")' <<<"$modes")
[[ -z $wrong ]] || { echo "$wrong"; fail "installed with modes other than 0755 (folders, binary) and 0644 (files)"; }

share=$prefix/share
[[ -x $prefix/bin/veyrol ]] || fail "no bin/veyrol"
for f in Splash.jpg Splash@2x.jpg Icon-mdpi.png images/tabBarBg7.png drawable-xhdpi/control-grey.png drawable-xhdpi/map_marker.png \
    electrons.json images/electron.png map-providers/street map-providers/satellite map-providers/labels/street; do
  [[ -f $share/veyrol/$f ]] || fail "share/veyrol/$f not installed"
done

# The desktop entry, its icon at every size, and the AppStream file that names it.
desktop=$share/applications/io.github.veyrol.Veyrol.desktop
metainfo=$share/metainfo/io.github.veyrol.Veyrol.metainfo.xml
[[ -f $desktop ]] || fail "no desktop entry"
[[ -f $metainfo ]] || fail "no metainfo file"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstream_validate "$metainfo" || fail "appstreamcli validate"

key() { sed -n "s/^$1=//p" "$desktop"; }
[[ $(key Exec) == veyrol* ]] || fail "Exec is '$(key Exec)', not the installed binary"
[[ $(key X-Purism-FormFactor) == *Mobile\;* ]] || fail "the desktop entry does not say it fits a phone (Phosh)"
[[ $(key X-KDE-FormFactor) == *handset\;* ]] || fail "the desktop entry does not say it fits a phone (Plasma Mobile)"
icon=$(key Icon)
for s in 16 22 24 32 48 64 96 128 256 512; do
  png=$share/icons/hicolor/${s}x${s}/apps/$icon.png
  [[ -f $png ]] || fail "no ${s}x${s} icon '$icon'"
  check png-size "$png" "$s" "$s"
done
[[ -f $share/icons/hicolor/scalable/apps/$icon.svg ]] || fail "no scalable icon '$icon'"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
check metainfo "$metainfo" io.github.veyrol.Veyrol.desktop "$version"

# The installed binary starts on its own.
out=$(cd "$work" && printf 'wait 1750\nquit\n' | "$prefix/bin/veyrol" --headless --data-dir "$work/data-start" 2>&1) ||
  { echo "$out"; fail "the installed binary did not run"; }
grep -q '^@scene "menu"$' <<<"$out" || { echo "$out"; fail "the installed binary did not reach Home"; }

# The screen past the splash, drawn by the headless engine.
if ! grep -Eq '^VEYROL_QT:[A-Z]+=(ON|5|6)$' "$build/CMakeCache.txt"; then
  echo "this build has no Qt and so no screenshots: the drawn images are not checked"
  exit 0
fi
shoot() {  # shoot BINARY OUT.png
  (cd "$work" && printf 'wait 1750\nscreenshot %s\nquit\n' "$2" |
     "$1" --headless --data-dir "$work/data-$(basename "$2" .png)" --clock 09:00:00 >"$2.log" 2>&1) ||
    { cat "$2.log"; fail "$1 did not run the script"; }
  [[ -f $2 ]] || { cat "$2.log"; fail "no screenshot from $1"; }
}

shoot "$veyrol" "$work/build-tree.png"
check tabbar-drawn "$work/build-tree.png"
shoot "$prefix/bin/veyrol" "$work/installed.png"
check same "$work/build-tree.png" "$work/installed.png"

# Moved elsewhere, with its tab bar background painted magenta: the installed binary draws the
# images of its own prefix, not those of the source tree it was built from.
mv "$prefix" "$work/moved"
for f in "$work"/moved/share/veyrol/images/tabBarBg7*.png; do
  check solid "$f" 640 100 255 0 255
done
shoot "$work/moved/bin/veyrol" "$work/moved.png"
check tabbar-colour "$work/moved.png" 255 0 255
echo "installed, validated, and drawn from the installed images"
