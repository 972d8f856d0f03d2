#!/usr/bin/env bash
# Takes the README's screenshots from the real window under a virtual X display: Home, the
# Control screen folded and unfolded, the Settings screen with a number typed into its field, and
# the Data screen with a key added and a two-line value saved (driven by `veyrol --script`), and
# the About screen with its particle effect playing (OpenGL through Mesa).
# Needs xvfb, xdotool and imagemagick (apt-get install xvfb xdotool imagemagick).
set -euo pipefail
cd "$(dirname "$0")/.."
out=docs
mkdir -p "$out"
data=$(mktemp -d)
export XDG_RUNTIME_DIR=$(mktemp -d)
chmod 700 "$XDG_RUNTIME_DIR"

inner=$(mktemp)
cat >"$inner" <<'INNER'
set -euo pipefail
scale=2
./build/veyrol --data-dir "$DATA" --scale $scale >"$DATA/console.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  win=$(xdotool search --onlyvisible --name Veyrol 2>/dev/null | head -n1 || true)
  [ -n "$win" ] && break
  sleep 0.2
done
shot() { sleep 0.6; import -window "$win" "$OUT/$1.png"; }
click() { xdotool mousemove --window "$win" $(($1 * scale)) $(($2 * scale)) click 1; }
sleep 2.2
shot home
click 80 543          # the Control tab
shot control
click 40 300          # More..
shot control-more
click 160 543         # the Settings tab
sleep 0.6
click 160 90          # the first row
click 160 331         # the number field
xdotool type --delay 40 "+49 170 1234"
xdotool key Return
shot settings
kill $pid 2>/dev/null || true
printf '%s\n' 'wait 1900' 'tab 5' 'wait 500' \
  'edit keyField' 'type "Locker"' 'submit' 'endedit' \
  'row 3' 'type "code 0042\nsecond shelf"' 'tap #saveValButton' 'wait 300' \
  "screenshot $OUT/data.png" 'quit' |
  ./build/veyrol --script --scale $scale --data-dir "$DATA/data-screen" >"$DATA/data-console.log" 2>&1
# The About screen with its effect playing for a moment.
printf '%s\n' 'wait 1900' 'tab 6' 'wait 500' 'tap #iconButton' 'wait 900' "screenshot $OUT/about.png" 'quit' |
  ./build/veyrol --script --scale $scale --data-dir "$DATA/about-screen" >"$DATA/about-console.log" 2>&1
INNER
DATA="$data" OUT="$out" bash tools/with-xvfb.sh "-screen 0 800x1300x24" bash "$inner"
rm -f "$inner"
echo "screenshots in $out/; settings.json:"
cat "$data/settings.json"; echo
