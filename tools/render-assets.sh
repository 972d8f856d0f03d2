#!/usr/bin/env bash
# Renders the app's images from the SVG sources in assets-src/ into the
# files the app loads (Splash.jpg, Icon-mdpi.png, images/, drawable-xhdpi/), and the desktop
# icon in the hicolor theme's sizes (data/icons/).
#
# Every PNG is rendered at its base size in content units (plain file) and
# at twice and three times that size ("@2x", "@3x" variants).
# A grey/black icon pair comes from one template whose root element carries
# color="#8c8c8c"; the black version is the same drawing with that colour
# replaced.
#
# Needs: rsvg-convert (librsvg2-bin), convert-im6.q16 (imagemagick) for the
# JPEG. The rendered files are committed, so building the app does not need
# this script.
#
# Usage: tools/render-assets.sh            (from anywhere inside the repo)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SRC="$ROOT/assets-src"
GREY="#8c8c8c"
BLACK="#262626"
SCALES=(1 2 3)

command -v rsvg-convert >/dev/null || { echo "rsvg-convert not found (apt install librsvg2-bin)" >&2; exit 1; }
command -v convert-im6.q16 >/dev/null || { echo "convert-im6.q16 not found (apt install imagemagick)" >&2; exit 1; }

TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT

count=0

# render_png SVG OUT_BASE W H   -> OUT_BASE.png, OUT_BASE@2x.png, OUT_BASE@3x.png
render_png() {
    local svg="$1" out="$2" w="$3" h="$4" s suffix
    mkdir -p "$(dirname "$out")"
    for s in "${SCALES[@]}"; do
        if [[ $s == 1 ]]; then suffix=""; else suffix="@${s}x"; fi
        rsvg-convert -f png -w $((w * s)) -h $((h * s)) -o "$out$suffix.png" "$svg"
        count=$((count + 1))
    done
}

# pair TEMPLATE OUT_NAME [W H]   -> drawable-xhdpi/OUT_NAME-grey*.png and -black*.png
pair() {
    local name="$1" out="${2:-$1}" w="${3:-64}" h="${4:-64}" tpl="$SRC/$1.svg"
    grep -q "color=\"$GREY\"" "$tpl" || { echo "$tpl: root colour $GREY not found" >&2; exit 1; }
    cp "$tpl" "$TMP/$name-grey.svg"
    sed "s/color=\"$GREY\"/color=\"$BLACK\"/" "$tpl" > "$TMP/$name-black.svg"
    render_png "$TMP/$name-grey.svg"  "$ROOT/drawable-xhdpi/$out-grey"  "$w" "$h"
    render_png "$TMP/$name-black.svg" "$ROOT/drawable-xhdpi/$out-black" "$w" "$h"
}

# single SOURCE OUT_PATH_WITHOUT_EXT W H
single() {
    render_png "$SRC/$1.svg" "$ROOT/$2" "$3" "$4"
}

# Splash: drawn at 320 x 480 content units; one JPEG at that size and one at twice it (a screen
# of one pixel a unit decodes a quarter of the coefficients).
for s in 1 2; do
    if [[ $s == 1 ]]; then suffix=""; else suffix="@${s}x"; fi
    rsvg-convert -f png -w $((320 * s)) -h $((480 * s)) -o "$TMP/Splash.png" "$SRC/Splash.svg"
    convert-im6.q16 "$TMP/Splash.png" -background white -flatten -strip \
        -sampling-factor 4:4:4 -quality 92 "$ROOT/Splash$suffix.jpg"
    count=$((count + 1))
done

# App icon, and the icon button of the About screen (normal / pressed).
single Icon-mdpi     Icon-mdpi                     48 48
single Icon-mdpi     drawable-xhdpi/icon-xhdpi     64 64
single Ruze-96-blue  drawable-xhdpi/Ruze-96-blue   64 64
# The particle that electrons.json (the About screen's effect) names.
single electron      images/electron               16 16

# Tab bar.
single tabBarBg7                    images/tabBarBg7                    320 50
single tabBar_tabSelectedLeft7      images/tabBar_tabSelectedLeft7       10 50
single tabBar_tabSelectedMiddle7    images/tabBar_tabSelectedMiddle7      1 50
single tabBar_tabSelectedRight7     images/tabBar_tabSelectedRight7      10 50

# Tab and shortcut icons.
pair Home-Menu
pair control
pair settings
pair map
pair database_64px
pair info_94px

# Home screen info buttons (normal / pressed).
single Info-96-dark-blue   drawable-xhdpi/Info-96-dark-blue   64 64
single Info-96-light-blue  drawable-xhdpi/Info-96-light-blue  64 64

# Control screen.
pair add_image_94px
pair remove_image_94px

# Map screen.
pair Refresh-Arrow
pair Refresh-Arrow refresh_64px
pair user_location_64px
pair sos_64px
single map_marker drawable-xhdpi/map_marker 20 30

# Data screen.
pair save_64px
pair up_94px
pair down_94px
pair up_64px
pair down_64px

# The desktop icon, one PNG per hicolor size; the SVG itself is installed as the scalable one.
for s in 16 22 24 32 48 64 96 128 256 512; do
    mkdir -p "$ROOT/data/icons/hicolor/${s}x${s}/apps"
    rsvg-convert -f png -w "$s" -h "$s" -o "$ROOT/data/icons/hicolor/${s}x${s}/apps/veyrol.png" "$SRC/Icon-mdpi.svg"
    count=$((count + 1))
done

echo "rendered $count files"
