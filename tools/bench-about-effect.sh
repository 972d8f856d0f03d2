#!/usr/bin/env bash
# Frames per second and frame times of the About screen with its particle effect off and on,
# in the real window under Xvfb with Mesa's OpenGL (see bench/qt/about_effect_fps.cpp for the
# cases and columns), then the effect at its own pace against the least Qt Quick Particles
# program with the same emitter (bench/qt/least_particles_window.cpp), the two taking turns in
# ROUNDS rounds: CPU time per frame (the goal is at most 1.1x) and frames per second (at least
# 0.97x), min / median / max, with the machine's load before and after.
#
#   tools/bench-about-effect.sh [BUILD_DIR] [SECONDS]     (default build, 5 s per case; ROUNDS=5)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
seconds="${2:-5}"
rounds="${ROUNDS:-5}"
command -v Xvfb >/dev/null || { echo "bench-about-effect: Xvfb is missing (apt-get install xvfb)" >&2; exit 1; }
cmake --build "$build" --target about_effect_fps least_particles_window >/dev/null
runtime="$(mktemp -d)"
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb
xvfb() { bash tools/with-xvfb.sh "-screen 0 1024x1400x24" "$@"; }
echo "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
xvfb "$build/bench/about_effect_fps" "$seconds" | sed -n '/^About screen/,$p'

app_cpu=() app_fps=() least_cpu=() least_fps=()
for i in $(seq "$rounds"); do
  # Turn about which goes first, so a slow moment of the machine falls on both alike.
  for which in $( ((i % 2)) && echo "app least" || echo "least app"); do
    if [ "$which" = app ]; then
      line=$(xvfb "$build/bench/about_effect_fps" "$seconds" | grep '^on, own pace')
      app_fps+=("$(awk '{ print $5 }' <<<"$line")")
      app_cpu+=("$(awk '{ print $NF }' <<<"$line")")
    else
      line=$(xvfb "$build/bench/least_particles_window" electrons.json images/electron@2x.png "$seconds" 2>/dev/null |
        grep '^least particles')
      least_fps+=("$(sed -n 's/.* \([0-9.]*\) fps.*/\1/p' <<<"$line")")
      least_cpu+=("$(sed -n 's/.* \([0-9.]*\) ms CPU per frame/\1/p' <<<"$line")")
    fi
  done
done
stats() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%8.2f %8.2f %8.2f", v[1], m, v[NR] }'; }
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo
echo "The effect at its own pace against the least Qt Quick Particles program, $rounds rounds of $seconds s (min / median / max;"
echo "goals: CPU per frame at most 1.1x, frames per second at least 0.97x; load now $(cut -d' ' -f1-3 /proc/loadavg))"
printf '%-34s %s\n' "least program, CPU ms per frame" "$(stats "${least_cpu[@]}")"
printf '%-34s %s %6.2fx\n' "veyrol, CPU ms per frame" "$(stats "${app_cpu[@]}")" \
  "$(awk -v a="$(median "${app_cpu[@]}")" -v b="$(median "${least_cpu[@]}")" 'BEGIN { print a / b }')"
printf '%-34s %s\n' "least program, frames per second" "$(stats "${least_fps[@]}")"
printf '%-34s %s %6.2fx\n' "veyrol, frames per second" "$(stats "${app_fps[@]}")" \
  "$(awk -v a="$(median "${app_fps[@]}")" -v b="$(median "${least_fps[@]}")" 'BEGIN { print a / b }')"
