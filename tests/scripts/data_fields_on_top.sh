#!/usr/bin/env bash
# What the owner sees on the Data screen, in screenshots of both engines (the headless engine's
# PNG and the real window through `veyrol --script`): a value with line breaks shows in its own
# row only, and with the editing panel pulled down over the help texts (centre at 384 and 484)
# and the Add Key field lifted, nothing of the help texts shows inside the value box or the
# field, while the owner's typed text does.
set -euo pipefail
veyrol=$1
work=${KEEP:-$(mktemp -d)}
trap '[[ -n ${KEEP:-} ]] || rm -rf "$work"' EXIT
command -v convert-im6.q16 >/dev/null || { echo "skipped: convert-im6.q16 (imagemagick) is missing"; exit 0; }
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"

fail() { echo "$1"; exit 1; }
calc() { awk "BEGIN { print $1 }"; }

# Dark pixels (text) in an area given in content units (the screenshot is 320 units wide).
dark() {  # dark FILE X Y WIDTH HEIGHT
  local s x y w h
  s=$(calc "$(convert-im6.q16 "$1" -format %w info:) / 320")
  x=$(printf '%.0f' "$(calc "$2 * $s")")
  y=$(printf '%.0f' "$(calc "$3 * $s")")
  w=$(printf '%.0f' "$(calc "$4 * $s")")
  h=$(printf '%.0f' "$(calc "$5 * $s")")
  convert-im6.q16 "$1" -crop "${w}x${h}+${x}+${y}" +repage -fx 'max(r,max(g,b))<0.4' \
    -format '%[fx:round(mean*w*h)]' info:
}

# Where the dump put a native item: "X Y WIDTH HEIGHT".
frame() {  # frame OUTPUT-FILE DUMP-NUMBER ID
  grep "^field $3 " "$1" | sed -n "$2p" | sed -E 's/.* x=([-0-9.]+) y=([-0-9.]+) width=([0-9.]+) height=([0-9.]+).*/\1 \2 \3 \4/'
}

# "Lines" sorts before the key list and "sample Key": on the second entry its row is the first,
# right under the title bar (rows 30 high from 70 down), and the key list's blank row follows.
script="until \"@scene \\\"menu\\\"\"
tab 5
until \"@scene \\\"database\\\"\"
edit keyField
type \"Lines\"
submit
endedit
row 3
edit valueBox
type \"first line\\nsecond line\\nthird line\"
tap #saveValButton
tab 1
until \"@scene \\\"menu\\\"\"
tab 5
until \"@scene \\\"database\\\"\"
screenshot $work/SHOT-rows.png
tap #pullDown
wait 700
dump
screenshot $work/SHOT-384.png
tap #pullDown
wait 700
dump
screenshot $work/SHOT-484.png
tap #pullUp
wait 700
edit keyField
type \"Key\"
wait 800
dump
screenshot $work/SHOT-lifted.png
quit
"

check() {  # check ENGINE OUTPUT-FILE
  local engine=$1 out=$2 shot
  grep -q '^@error' "$out" && fail "$engine: $(grep '^@error' "$out")"
  shot="$work/$engine-rows.png"
  [[ -f $shot ]] || fail "$engine: no screenshot"
  (( $(dark "$shot" 0 100 320 29) == 0 )) || fail "$engine: a multi-line value runs into the next row"
  (( $(dark "$shot" 0 70.5 320 4) == 0 )) || fail "$engine: the row's first line is cut at the row's top"
  (( $(dark "$shot" 0 22 320 46) == 0 )) || fail "$engine: something dark is drawn over the title bar"
  (( $(dark "$shot" 10 72 120 26) > 0 )) || fail "$engine: the row's first line is missing"
  local n=0 place
  for place in 384 484 lifted; do
    n=$((n + 1))
    shot="$work/$engine-$place.png"
    read -r bx by bw bh <<<"$(frame "$out" $n valueBox)"
    read -r fx fy fw fh <<<"$(frame "$out" $n keyField)"
    [[ -n ${bh:-} && -n ${fh:-} ]] || fail "$engine, $place: no frames in the dump"
    (( $(dark "$shot" "$(calc "$bx + 2")" "$(calc "$by + $bh / 2")" "$(calc "$bw - 4")" \
        "$(calc "$bh / 2 - 2")") == 0 )) || fail "$engine, $place: something is painted over the value box"
    (( $(dark "$shot" "$(calc "$fx + 70")" "$(calc "$fy + 2")" "$(calc "$fw - 72")" \
        "$(calc "$fh - 4")") == 0 )) || fail "$engine, $place: something is painted over the Add Key field"
  done
  (( $(dark "$shot" "$fx" "$fy" 40 "$fh") > 0 )) || fail "$engine: the typed text does not show in the field"
  echo "$engine: rows and fields clear"
}

printf '%s' "${script//SHOT/headless}" | "$veyrol" --headless --data-dir "$work/h" --clock 10:00:00 >"$work/headless.out"
check headless "$work/headless.out"

probe=$(printf 'quit\n' | QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
  "$veyrol" --script --data-dir "$work/probe" 2>&1 || true)
if grep -q 'has no window' <<<"$probe"; then
  echo "this build has no window; only the headless half ran"
  exit 0
fi
printf '%s' "${script//SHOT/window}" | QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
  "$veyrol" --script --scale 2 --data-dir "$work/w" >"$work/window.out" 2>"$work/window.err" ||
  fail "the window ended with $?: $(cat "$work/window.err")"
check window "$work/window.out"
