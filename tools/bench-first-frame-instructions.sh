#!/usr/bin/env bash
# Instructions (callgrind) from the start to the first frame of the app on an existing data folder,
# against the least Qt Quick window (bench/bare_quick_window: one QML Rectangle and one Text),
# offscreen and under Xvfb with the software scene graph, and under Xvfb with Mesa's OpenGL
# (llvmpipe), all 320 x 568 pixels. The goal is at most 1.1x. Counts do not depend on the machine's load; every program
# runs under its own X server and in folders of its own (fonts cached before it counts).
#
#   tools/bench-first-frame-instructions.sh [BUILD_DIR]     (default build)
#
#   PLATFORMS="..."             the platforms to count on, of offscreen xcb-software xcb-opengl
#                               (all by default)
#   PROFILE_DIR=DIR             keeps each run's callgrind profile there (callgrind_annotate reads it)
#   BEFORE=PATH                 another build of veyrol counted beside this one
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath "${1:-build}")"
platforms="${PLATFORMS:-offscreen xcb-software xcb-opengl}"
command -v valgrind >/dev/null || { echo "bench-first-frame-instructions: valgrind is missing" >&2; exit 1; }
for p in "$build/veyrol" "$build/bench/bare_quick_window"; do
  [ -x "$p" ] || { echo "bench-first-frame-instructions: build $p first" >&2; exit 1; }
done
[ -z "${BEFORE:-}" ] || [ -x "$BEFORE" ] || { echo "bench-first-frame-instructions: BEFORE=$BEFORE is not a program" >&2; exit 1; }
[ -z "${PROFILE_DIR:-}" ] || mkdir -p "$PROFILE_DIR"
work="$(mktemp -d "${TMPDIR:-/tmp}/bench-first-frame-instructions.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME="$work/cache" HOME="$work"
# No session bus: libdbus would otherwise fork to autolaunch one (the fork's count would be read
# as well); a bus that is not there answers at once, alike for every program.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"

programs=(least veyrol)
[ -n "${BEFORE:-}" ] && programs+=(before)
command_of() {  # NAME PLATFORM
  case "$1" in
    least) echo "$build/bench/bare_quick_window --size 320x568" ;;
    veyrol) echo "$build/veyrol --data-dir $work/data-$2-veyrol --scale 1" ;;
    before) echo "$BEFORE --data-dir $work/data-$2-before --scale 1" ;;
  esac
}
env_of() {  # PLATFORM
  case "$1" in
    offscreen) echo "QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software" ;;
    xcb-software) echo "QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software" ;;
    xcb-opengl) echo "QT_QPA_PLATFORM=xcb" ;;
  esac
}
run_under() {  # PLATFORM COMMAND...
  local platform=$1
  shift
  if [ "$platform" != offscreen ]; then
    bash tools/with-xvfb.sh "-screen 0 1024x768x24" "$@"
  else
    "$@"
  fi
}
# count NAME PLATFORM: the instructions of the whole process (every thread) to its first frame;
# of the program's own process only, should a library fork (a child's count starts from its
# parent's).
count() {
  local name=$1 platform=$2 out=/dev/null
  [ -n "${PROFILE_DIR:-}" ] && out="$PROFILE_DIR/$name-$platform.callgrind"
  # shellcheck disable=SC2046 # the words are the command's own
  run_under "$platform" env $(env_of "$platform") valgrind --tool=callgrind --callgrind-out-file="$out" \
    $(command_of "$name" "$platform") --exit-after-first-frame 2>&1 >/dev/null |
    awk 'NR == 1 { main = $1 } $1 == main && $2 == "Collected" { print $4 }' >"$work/$name-$platform.count"
}

# The existing folder and the font cache: one plain run of each program first.
for platform in $platforms; do
  for name in "${programs[@]}"; do
    mkdir -p "$work/data-$platform-$name"
    # shellcheck disable=SC2046
    run_under "$platform" env $(env_of "$platform") $(command_of "$name" "$platform") --exit-after-first-frame \
      >/dev/null 2>&1 || true
  done
done
for platform in $platforms; do
  for name in "${programs[@]}"; do count "$name" "$platform" & done
done
wait

echo "Instructions to the first frame, existing data folder, 320 x 568 (the goal is at most 1.1x)"
for platform in $platforms; do
  least=$(cat "$work/least-$platform.count")
  [ -n "$least" ] || { echo "bench-first-frame-instructions: no count for the least window on $platform" >&2; exit 1; }
  printf '  %-12s least window %10.1f M\n' "$platform" "$(awk -v n="$least" 'BEGIN { print n / 1e6 }')"
  for name in "${programs[@]:1}"; do
    n=$(cat "$work/$name-$platform.count")
    [ -n "$n" ] || { echo "bench-first-frame-instructions: no count for $name on $platform" >&2; exit 1; }
    printf '  %-12s %-12s %10.1f M %6.3fx\n' "$platform" "$name" "$(awk -v n="$n" 'BEGIN { print n / 1e6 }')" \
      "$(awk -v a="$n" -v b="$least" 'BEGIN { print a / b }')"
  done
done
