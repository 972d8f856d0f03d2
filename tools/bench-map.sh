#!/usr/bin/env bash
# The Map tab pressed, to the first frame that shows the map, against the least QML Map made on
# demand in a window of the same size (bench/qt/map_visit_window.cpp), the two taking turns in
# ROUNDS rounds, offscreen (software scene graph) and under Xvfb (Mesa's OpenGL):
#   first visit   from the end of the 250 ms cross-fade (when the screen asks for its map) to the
#                 first frame with the map drawn, and to the first with its tiles (fetched from
#                 a loopback server); the least program from its request for the map
#   later visits  the same from Home again, tiles from the cache
#   every visit   each one listed, round by round, and how many exceed a frame at 60 Hz (16.7 ms)
#   the fade      the longest time between two frames of each cross-fade in (the map's QML
#                 compiles and its libraries load meanwhile), and how many exceed 16.7 ms
# min / median / max, and the ratio of the medians.
#
#   tools/bench-map.sh [BUILD_DIR]     (default build; ROUNDS=3, VISITS=14 later visits a round:
#                                       45 visits on each platform)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
rounds="${ROUNDS:-3}"
visits="${VISITS:-14}"
bench="$build/bench/map_visit_window"
[ -x "$bench" ] || { echo "bench-map: build $bench first" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "bench-map: Xvfb is missing (apt-get install xvfb)" >&2; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/bench-map.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"

stats() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%8.2f %8.2f %8.2f", v[1], m, v[NR] }'; }
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$(median $1)" -v b="$(median $2)" 'BEGIN { printf "%6.2fx", a / b }'; }
# field N of the visit lines: 4 the map frame, 6 the tiles frame, 12 the fade's longest frame
field() { awk -v f="$2" -v which="$3" '/^visit/ { n = $2 + 0; if (which == "all" || (which == "first") == (n == 1)) print $f }' "$1"; }
over() { printf '%s\n' "$@" | awk '$1 > 16.7 { n++ } END { print n + 0 }'; }

echo "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); $rounds rounds, $visits later visits each"
for platform in offscreen xcb; do
  app_map=() app_tiles=() least_map=() least_tiles=() app_later=() least_later=() app_all=() app_fade=() app_fade_first=() listed=()
  for i in $(seq "$rounds"); do
    # Turn about which goes first, so a slow moment of the machine falls on both alike.
    for which in $( ((i % 2)) && echo "app least" || echo "least app"); do
      out="$work/$platform-$which-$i"
      args=(--visits "$visits")
      [ "$which" = least ] && args+=(--least)
      if [ "$platform" = offscreen ]; then
        QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software "$bench" "${args[@]}" >"$out" 2>/dev/null
      else
        env -u QT_QUICK_BACKEND QT_QPA_PLATFORM=xcb bash tools/with-xvfb.sh "-screen 0 1280x1024x24" \
          "$bench" "${args[@]}" >"$out" 2>/dev/null
      fi
      if [ "$which" = app ]; then
        app_map+=($(field "$out" 4 first)) app_tiles+=($(field "$out" 6 first)) app_later+=($(field "$out" 4 later))
        app_all+=($(field "$out" 4 all)) app_fade+=($(field "$out" 12 all)) app_fade_first+=($(field "$out" 12 first))
        listed+=("  round $i (ms): $(field "$out" 4 all | tr '\n' ' ')")
      else
        least_map+=($(field "$out" 4 first)) least_tiles+=($(field "$out" 6 first)) least_later+=($(field "$out" 4 later))
      fi
    done
  done
  echo
  echo "$platform, $(sed -n 's/^scene graph: //p' "$work/$platform-app-1") scene graph              min      median   max"
  printf '%-42s %s\n' "first visit, least Map, to the map" "$(stats "${least_map[@]}")"
  printf '%-42s %s %s\n' "first visit, veyrol, to the map" "$(stats "${app_map[@]}")" "$(ratio "${app_map[*]}" "${least_map[*]}")"
  printf '%-42s %s\n' "first visit, least Map, to its tiles" "$(stats "${least_tiles[@]}")"
  printf '%-42s %s %s\n' "first visit, veyrol, to its tiles" "$(stats "${app_tiles[@]}")" "$(ratio "${app_tiles[*]}" "${least_tiles[*]}")"
  printf '%-42s %s\n' "later visits, least Map" "$(stats "${least_later[@]}")"
  printf '%-42s %s %s\n' "later visits, veyrol" "$(stats "${app_later[@]}")" "$(ratio "${app_later[*]}" "${least_later[*]}")"
  echo "every visit, veyrol, to the map: max $(printf '%s\n' "${app_all[@]}" | sort -n | tail -n1) ms, $(over "${app_all[@]}") of ${#app_all[@]} over 16.7 ms"
  printf '%s\n' "${listed[@]}"
  printf '%-42s %s\n' "the fade's longest frame, first visits" "$(stats "${app_fade_first[@]}")"
  printf '%-42s %s\n' "the fade's longest frame, every visit" "$(stats "${app_fade[@]}")"
  echo "the fade's longest frame: $(over "${app_fade[@]}") of ${#app_fade[@]} fades over 16.7 ms," \
    "$(printf '%s\n' "${app_fade[@]}" | awk '$1 > 25 { n++ } END { print n + 0 }') over 25 ms (a frame missed)"
done
