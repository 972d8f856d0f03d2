#!/usr/bin/env bash
# A notebook value of two megabytes, on one line and in lines of 80 characters, in the real
# window under Xvfb with real input (xdotool, after idle pauses): a tap on its row, a tap on
# another row and a tap on the Home tab each change the window's next frames (the status line,
# the status line, the tab bar), within a deadline far beyond a loaded machine's frames. Laying
# the whole value out (the status line, the row, its tooltip, the value box) held the window
# for minutes. The stored value stays whole.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/window_probe.sh"
veyrol=$1
here=$(cd "$(dirname "$0")" && pwd)
need_tools Xvfb xdotool python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime" "$work/tap"
need_window "$veyrol" "$work/runtime"
for row in "0 one line" "80 lines of 80"; do
  read -r length name <<<"$row"
  result=$(XDG_RUNTIME_DIR="$work/runtime" bash "$here/../../tools/with-xvfb.sh" "-screen 0 720x1440x24" \
    python3 "$here/lib/long_value_tap.py" "$veyrol" "$work/tap" "$here/../../tools" 2000000 "$length" 60)
  case $result in
    FAIL*) echo "2 MB on $name: ${result#FAIL }"; echo "--- the app said:"; tail -n 20 "$work/tap/app.log"; exit 1 ;;
  esac
  size=$(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["Big"]))' "$work/tap/data/data.json")
  ((size >= 1999000)) || { echo "2 MB on $name: the stored value is $size characters long"; exit 1; }
  echo "2 MB on $name: first frames after the taps (value row, other row, Home tab): $result ms"
done
echo "window_long_value: the window answered every tap"
