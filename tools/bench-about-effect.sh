#!/usr/bin/env bash
# Frames per second and frame times of the About screen with its particle effect off and on,
# in one run of the real window under Xvfb with Mesa's OpenGL (see bench/qt/about_effect_fps.cpp
# for the cases and columns).
#
#   tools/bench-about-effect.sh [BUILD_DIR] [SECONDS]     (default build, 5 s per case)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
seconds="${2:-5}"
command -v Xvfb >/dev/null || { echo "bench-about-effect: Xvfb is missing (apt-get install xvfb)" >&2; exit 1; }
cmake --build "$build" --target about_effect_fps >/dev/null
runtime="$(mktemp -d)"
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
echo "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb bash tools/with-xvfb.sh "-screen 0 1024x1400x24" \
  "$build/bench/about_effect_fps" "$seconds" | sed -n '/^About screen/,$p'
