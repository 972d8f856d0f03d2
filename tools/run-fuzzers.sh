#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang (libFuzzer, AddressSanitizer, UndefinedBehavior-
# Sanitizer) in build-fuzz/, and runs each for FUZZ_SECONDS (60 by default) from its seed corpus
# in fuzz/corpus/<name>/ (the target's name without "_fuzzer"). What a run adds to the corpus
# stays in build-fuzz/corpus/; an input that breaks an invariant or crashes is written to
# build-fuzz/findings/ and fails the script.
#   tools/run-fuzzers.sh [TARGET...]
set -euo pipefail

cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-60}"
jobs="${FUZZ_BUILD_JOBS:-6}"
targets=("$@")
((${#targets[@]})) || targets=(store_file_fuzzer key_list_fuzzer)

# Debian's clang and its runtime libraries (libFuzzer, the sanitizers).
packages=(clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" = 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  else
    echo "The fuzzers need: sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
fi

build=build-fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DVEYROL_FUZZ=ON -DVEYROL_QT=OFF -DVEYROL_TESTS=OFF -DVEYROL_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"

status=0
for target in "${targets[@]}"; do
  seeds="fuzz/corpus/${target%_fuzzer}"
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings"
  echo "== $target: ${seconds}s"
  # New inputs go to the first folder; the committed seeds are only read.
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -dict=fuzz/json.dict -artifact_prefix="$findings/" "$corpus" "$seeds"; then
    echo "$target: FAILED, see $findings/" >&2
    status=1
  fi
done
exit "$status"
