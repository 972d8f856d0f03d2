#!/usr/bin/env bash
# The window's start-up against the least Qt Quick window, as the owner waits for it: from just
# before fork and exec to the first frame (dynamic loading included), and the memory 2.25 s after
# the start. Every row runs its programs in interleaved rounds (the order turns each round), so
# a slow moment of the machine falls on all of them alike, and prints min/median/max per program
# and the app's ratio to each yardstick, measured side by side in the same run.
#
#   tools/bench-qt-startup.sh [BUILD_DIR]      (default build)
#
#   RUNS=N          rounds per row (15); MEM_RUNS=N for the memory rows (7)
#   BEFORE=PATH     another build of veyrol (say today's main) measured beside this one
#   ROWS="..."      only these rows of: existing first-launch memory phoc (default all)
#
# The yardsticks, BUILD_DIR/bench/bare_quick_window: "least", a QQuickView showing one QML
# Rectangle and one Text, and "painted", the same with one QQuickPaintedItem over the window, as
# the app paints its screens; both load only modules the app loads before its first frame. All
# programs draw 320 x 568 pixels (the app at --scale 1) offscreen and under Xvfb, and take the
# phone output of phoc (720 x 1440 at scale 2) as the shell gives it.
#
#   existing      first frame, the app on a data folder of an earlier run
#   first-launch  first frame, the app on an empty data folder each time
#   memory        resident memory (RSS) 2.25 s after the start
#   phoc          first frame on Wayland under a headless phoc, the app on an existing folder
#                 (QT_QPA_PLATFORM=wayland and no Qt title bar for all, as the app is on a phone)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
runs="${RUNS:-15}"
mem_runs="${MEM_RUNS:-7}"
rows="${ROWS:-existing first-launch memory phoc}"
bare="$build/bench/bare_quick_window"
timer="$build/bench/launch_timer"
app="$build/veyrol"
for p in "$bare" "$timer" "$app"; do
  [ -x "$p" ] || { echo "bench-qt-startup: build $p first (cmake --build $build)" >&2; exit 1; }
done
[ -z "${BEFORE:-}" ] || [ -x "$BEFORE" ] || { echo "bench-qt-startup: BEFORE=$BEFORE is not a program" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "bench-qt-startup: Xvfb is missing" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/bench-qt-startup.XXXXXX")"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/runtime" "$work/samples"
export XDG_RUNTIME_DIR="$work/runtime"

# One X server for every Xvfb run, so its start-up is not counted.
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "bench-qt-startup: Xvfb did not start" >&2; exit 1; }
xdisplay=":$(cat "$work/display")"

# The programs, by name: the yardsticks, the app, and the app of BEFORE.
programs=(least painted veyrol)
[ -n "${BEFORE:-}" ] && programs+=(before)
# command NAME PLACE -> the command line of that program; PLACE is the app's data folder
command_of() {
  case "$1" in
    least) echo "$bare" ;;
    painted) echo "$bare --painted" ;;
    veyrol) echo "$app --data-dir $2" ;;
    before) echo "$BEFORE --data-dir $2" ;;
  esac
}
# The platforms a row runs on: the environment of each.
platform_env() {
  case "$1" in
    offscreen) echo "QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software" ;;
    xcb-software) echo "QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software DISPLAY=$xdisplay" ;;
    xcb-opengl) echo "QT_QPA_PLATFORM=xcb DISPLAY=$xdisplay" ;;
  esac
}
# Off the phone, every program draws the same 320 x 568 pixels.
size_args() {
  case "$1" in
    least | painted) echo "--size 320x568" ;;
    *) echo "--scale 1" ;;
  esac
}

# The round's order: turned by one each round.
order() {
  local round=$1 n=${#programs[@]} i
  for ((i = 0; i < n; i++)); do echo "${programs[(i + round) % n]}"; done
}

# frame_row ROW PLATFORM: RUNS rounds of first frames into the samples
frame_row() {
  local row=$1 platform=$2 round name place
  local dir="$work/samples/$row/$platform"
  mkdir -p "$dir"
  for name in veyrol before; do mkdir -p "$work/data-$platform-$name"; done
  # The existing folder is made by a run of its own first.
  if [ "$row" = existing ]; then
    for name in "${programs[@]}"; do
      case "$name" in veyrol | before) ;; *) continue ;; esac
      # shellcheck disable=SC2046 # the words are the command's own
      env $(platform_env "$platform") $(command_of "$name" "$work/data-$platform-$name") $(size_args "$name") \
        --exit-after 2500 >/dev/null 2>&1 || true
    done
  fi
  for ((round = 0; round < runs; round++)); do
    while read -r name; do
      place="$work/data-$platform-$name"
      [ "$row" = first-launch ] && place="$work/first-$platform-$name-$round"
      local out
      # shellcheck disable=SC2046
      if out=$(env $(platform_env "$platform") "$timer" frame -- $(command_of "$name" "$place") $(size_args "$name") \
          --exit-after-first-frame 2>>"$work/errors"); then
        echo "${out#frame }" >>"$dir/$name"
      fi
      if [ "$row" = first-launch ] && [[ $name == veyrol || $name == before ]] && [ ! -s "$place/settings.json" ]; then
        echo "bench-qt-startup: $name's first launch wrote no settings.json" >&2
        exit 1
      fi
    done < <(order "$round")
  done
}

# memory_row PLATFORM: the programs of a round run at once (memory is not time), each read at 2.25 s
memory_row() {
  local platform=$1 round name
  local dir="$work/samples/memory/$platform"
  mkdir -p "$dir"
  for name in veyrol before; do mkdir -p "$work/mem-$platform-$name"; done
  for ((round = 0; round < mem_runs; round++)); do
    local pids=()
    for name in "${programs[@]}"; do
      # shellcheck disable=SC2046
      env $(platform_env "$platform") "$timer" rss 2250 -- $(command_of "$name" "$work/mem-$platform-$name") \
        $(size_args "$name") >"$work/mem-out-$name" 2>>"$work/errors" &
      pids+=($!)
    done
    wait "${pids[@]}" || true
    for name in "${programs[@]}"; do
      read -r _ rss _ <"$work/mem-out-$name" || continue
      awk -v r="$rss" 'BEGIN { printf "%.1f\n", r / 1024 }' >>"$dir/$name.rss"
    done
  done
}

# The phoc row runs inside the compositor: this script again, with the measuring part only.
phoc_row() {
  command -v phoc >/dev/null || { echo "phoc is missing: no phoc row" >>"$work/notes"; return; }
  printf '[output:HEADLESS-1]\nmode=720x1440\nscale=2\n' >"$work/phoc.ini"
  local dir="$work/samples/phoc/wayland"
  mkdir -p "$dir"
  for name in veyrol before; do mkdir -p "$work/data-phoc-$name"; done
  cat >"$work/inside-phoc.sh" <<'INSIDE'
set -u
read -r -a programs <<<"$PROGRAMS"
command_of() {
  case "$1" in
    least) echo "$BARE" ;;
    painted) echo "$BARE --painted" ;;
    veyrol) echo "$APP --data-dir $2" ;;
    before) echo "$BEFORE --data-dir $2" ;;
  esac
}
for name in "${programs[@]}"; do
  case "$name" in veyrol | before) $(command_of "$name" "$WORK/data-phoc-$name") --exit-after 2500 >/dev/null 2>&1 ;; esac
done
n=${#programs[@]}
for ((round = 0; round < RUNS; round++)); do
  for ((i = 0; i < n; i++)); do
    name=${programs[(i + round) % n]}
    if out=$("$TIMER" frame -- $(command_of "$name" "$WORK/data-phoc-$name") --exit-after-first-frame 2>>"$WORK/errors"); then
      echo "${out#frame }" >>"$DIR/$name"
    fi
  done
done
INSIDE
  # Every program without Qt's title bar, as the app is on a phone shell.
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QUICK_BACKEND QT_QPA_PLATFORM=wayland QT_WAYLAND_DISABLE_WINDOWDECORATION=1 \
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    PROGRAMS="${programs[*]}" BARE="$bare" APP="$app" BEFORE="${BEFORE:-}" TIMER="$timer" WORK="$work" DIR="$dir" RUNS="$runs" \
    phoc -C "$work/phoc.ini" -E "bash $work/inside-phoc.sh" >"$work/phoc.log" 2>&1 ||
    echo "phoc ended with an error; its last lines: $(tail -n 3 "$work/phoc.log" | tr '\n' ' ')" >>"$work/notes"
}

# stats FILE -> "min median max" (or "- - -")
stats() {
  [ -s "$1" ] || { echo "- - -"; return; }
  sort -n "$1" | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.1f %.1f %.1f\n", v[1], m, v[NR] }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.2f", a / b }'; }

# report TITLE DIR SUFFIX UNIT
report() {
  local title=$1 dir=$2 suffix=$3 unit=$4 name
  [ -d "$dir" ] || return 0
  echo "$title"
  printf '  %-10s %28s   %s\n' program "$unit min / median / max" "ratio of medians: to least, to painted"
  local least_m painted_m
  read -r _ least_m _ < <(stats "$dir/least$suffix")
  read -r _ painted_m _ < <(stats "$dir/painted$suffix")
  for name in "${programs[@]}"; do
    local lo med hi
    read -r lo med hi < <(stats "$dir/$name$suffix")
    local r=""
    case "$name" in veyrol | before) r="$(ratio "$med" "$least_m")×  $(ratio "$med" "$painted_m")×" ;; esac
    printf '  %-10s %28s   %s\n' "$name" "$lo / $med / $hi" "$r"
  done
}

echo "Qt start-up against the least Qt Quick window: $runs interleaved rounds ($mem_runs for memory), $(nproc) cores"
echo "(timed from just before fork+exec to the first frame; veyrol = $app${BEFORE:+, before = $BEFORE})"
for row in $rows; do
  case "$row" in
    existing | first-launch)
      for platform in offscreen xcb-software xcb-opengl; do frame_row "$row" "$platform"; done ;;
    memory)
      for platform in offscreen xcb-software; do memory_row "$platform"; done ;;
    phoc) phoc_row ;;
    *) echo "bench-qt-startup: no row $row" >&2; exit 2 ;;
  esac
done
for row in existing first-launch; do
  for platform in offscreen xcb-software xcb-opengl; do
    report "first frame, $([ "$row" = existing ] && echo "existing folder" || echo "first launch (empty folder)"), $platform" \
      "$work/samples/$row/$platform" "" "ms"
  done
done
for platform in offscreen xcb-software; do
  report "memory 2.25 s after start, $platform: RSS" "$work/samples/memory/$platform" .rss "MB"
done
report "first frame under phoc (Wayland, 720x1440 at scale 2), existing folder" "$work/samples/phoc/wayland" "" "ms"
[ -s "$work/notes" ] && cat "$work/notes"
if [ -s "$work/errors" ]; then
  echo "Runs that failed said:"
  sort "$work/errors" | uniq -c | sort -rn | head -n 5
fi
exit 0
