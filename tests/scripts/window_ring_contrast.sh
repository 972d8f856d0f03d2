#!/usr/bin/env bash
# The focus ring's contrast with what lies around it, measured on screenshots of the window
# under Xvfb (no window manager), the focus moved by real X keys (ring_contrast.py).
#
#   window_ring_contrast.sh VEYROL [control|map|data]   (one screen's stops; all without it)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/window_probe.sh"
veyrol=$1
part=${2:-all}
here=$(cd "$(dirname "$0")" && pwd)
need_tools Xvfb xdotool import
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
need_window "$veyrol" "$work/runtime"
XDG_RUNTIME_DIR="$work/runtime" \
  bash "$here/../../tools/with-xvfb.sh" "-screen 0 800x1200x24" /usr/bin/python3 "$here/ring_contrast.py" "$veyrol" "$work" "$part"
