#!/usr/bin/env bash
# Fails when a library includes from one above it, or when Qt appears outside engines/qt and
# app/main.cpp. `--self-test ROOT` proves it: on a copy of the tree with one include planted that
# runs upward, the check must fail.
set -uo pipefail

if [ "${1:-}" = --self-test ]; then
  root="${2:-$(dirname "$0")/..}"
  copy=$(mktemp -d)
  trap 'rm -rf "$copy"' EXIT
  # Only the sources: git's files (new ones not yet added too), else the headers and sources
  # outside the build folders, whatever those are named.
  (
    cd "$root" || exit 1
    if git rev-parse --show-toplevel >/dev/null 2>&1; then
      git ls-files -z --cached --others --exclude-standard -- '*.h' '*.cpp'
    else
      find . \( -type d -exec test -e '{}/CMakeCache.txt' \; -prune \) -o -type f \( -name '*.h' -o -name '*.cpp' \) -print0
    fi | tar cf - --null --ignore-failed-read -T - 2>/dev/null
  ) | (cd "$copy" && tar xf -)
  bash "$0" "$copy" >/dev/null || { echo "the tree as it is fails the check"; exit 1; }
  echo '#include "toolkit/button.h"' >>"$copy/display/node.h"
  if bash "$0" "$copy" >"$copy/out"; then
    echo "an include from display/ up into toolkit/ went unnoticed"
    exit 1
  fi
  grep -q 'display must not include from toolkit/' "$copy/out" || { cat "$copy/out"; exit 1; }
  echo '#include <QString>' >"$copy/runtime/planted.h"
  sed -i '$d' "$copy/display/node.h"
  if bash "$0" "$copy" >"$copy/out"; then
    echo "Qt in runtime/ went unnoticed"
    exit 1
  fi
  echo "the check fails an upward include and Qt outside its engine"
  exit 0
fi

root="${1:-$(dirname "$0")/..}"
cd "$root" || exit 2
status=0

# The libraries, bottom up; each may include only from itself and those before it. The engines
# and the driver sit at the top beside app/; only app/main.cpp includes them.
rooms=(base services maps display store runtime toolkit messaging state screens app driver engines/headless engines/qt)
# Rooms side by side, neither including the other (but the Qt engine draws a headless run's
# picture, so it may include the headless engine).
declare -A beside=([maps]="display store" [display]="maps" [store]="maps display" [messaging]="state"
                   [state]="messaging" [app]="driver engines/headless engines/qt"
                   [driver]="app" [engines/headless]="app engines/qt" [engines/qt]="app")

for ((i = 0; i < ${#rooms[@]}; i++)); do
  room=${rooms[i]}
  [ -d "$room" ] || continue
  forbidden=("${rooms[@]:i+1}" ${beside[$room]:-})
  for target in "${forbidden[@]}"; do
    found=$(grep -rnE "#include [<\"]${target}/" "$room" --include='*.h' --include='*.cpp' 2>/dev/null |
            grep -v '^app/main.cpp:')
    if [ -n "$found" ]; then
      echo "$room must not include from $target/:"
      echo "$found"
      status=1
    fi
  done
done
# The old folders stay gone.
for old in platform widgets nmea; do
  if [ -d "$old" ] && [ -n "$(find "$old" -name '*.h' -o -name '*.cpp' | head -1)" ]; then
    echo "$old/ holds code again: it belongs in one of: ${rooms[*]}"
    status=1
  fi
done

# Qt only in engines/qt and app/main.cpp.
core=()
for room in "${rooms[@]}"; do [ "$room" != engines/qt ] && [ -d "$room" ] && core+=("$room"); done
qt=$(grep -rnE '#include <(Q[A-Za-z]+|qt[a-z]*/|Qt[A-Za-z]+/)' "${core[@]}" --include='*.h' --include='*.cpp' 2>/dev/null |
     grep -v '^app/main.cpp:')
if [ -n "$qt" ]; then
  echo "Qt outside engines/qt and app/main.cpp:"
  echo "$qt"
  status=1
fi

# Transcript lines are the driver's alone: the core reports typed events, and nothing outside
# driver/ quotes text for a line or writes an "@..." line.
formatters=()
for room in "${rooms[@]}"; do [ "$room" != driver ] && [ -d "$room" ] && formatters+=("$room"); done
lines=$(grep -rnE 'quoteText|"@[a-z]' "${formatters[@]}" bench --include='*.h' --include='*.cpp' 2>/dev/null)
if [ -n "$lines" ]; then
  echo "Transcript lines formatted outside driver/:"
  echo "$lines"
  status=1
fi

[ $status = 0 ] && echo "layering holds"
exit $status
