#!/usr/bin/env bash
# Builds the libFuzzer targets with Debian's clang (AddressSanitizer and UndefinedBehaviorSanitizer
# on) and runs them side by side for a while, each from its seed corpus.
#
#   tools/run-fuzzers.sh [SECONDS_PER_TARGET] [BUILD_DIR]      (default 60, build-fuzz)
#
# Every executable named *_fuzz under BUILD_DIR/fuzz runs on a scratch copy of
# fuzz/corpus/<target>/ (the seeds in the tree stay as they are), with fuzz/*/<target>.dict when
# there is one. A crash, a leak, a sanitizer report or a timeout fails the run; the input that
# did it is left in BUILD_DIR/fuzz-findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build="${2:-build-fuzz}"

command -v clang++ >/dev/null || { echo "run-fuzzers: clang++ is missing (apt-get install clang)" >&2; exit 1; }
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEYROL_FUZZ=ON \
  -DVEYROL_QT=OFF -DVEYROL_TESTS=OFF -DVEYROL_BENCH=OFF -DVEYROL_WERROR=ON >/dev/null
cmake --build "$build" --parallel "${JOBS:-6}"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mapfile -t targets < <(find "$build/fuzz" -type f -name '*_fuzz' -perm -u+x | sort)
((${#targets[@]})) || { echo "run-fuzzers: no fuzz targets in $build/fuzz" >&2; exit 1; }

# The targets run side by side, each for the whole time on a core of its own.
run_target() {
  local target=$1 name corpus dict
  name="$(basename "$target")"
  corpus="$scratch/$name"
  mkdir -p "$corpus" "$build/fuzz-findings/$name"
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$corpus/"
  local args=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1
              -artifact_prefix="$build/fuzz-findings/$name/")
  dict="$(find fuzz -name "$name.dict" | head -n 1)"
  [ -n "$dict" ] && args+=(-dict="$dict")
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$target" "${args[@]}" "$corpus" >"$scratch/$name.log" 2>&1
}
declare -A pids
for target in "${targets[@]}"; do
  run_target "$target" &
  pids[$target]=$!
done
failed=0
for target in "${targets[@]}"; do
  name="$(basename "$target")"
  echo "== $name, ${seconds}s"
  if wait "${pids[$target]}"; then
    grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$scratch/$name.log" || true
  else
    failed=1
    tail -n 60 "$scratch/$name.log"
    echo "run-fuzzers: $name failed; the input is in $build/fuzz-findings/$name/" >&2
  fi
done
exit "$failed"
