#!/usr/bin/env bash
# Fails when a library includes from one above it, or when Qt appears outside platform/qt and
# app/main. The libraries, bottom up: base; nmea; platform/api; platform/display, platform/geocoding,
# platform/sms, platform/window, platform/maps;
# platform/script; platform/headless; store; state; messaging; widgets; screens; app.
set -uo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root" || exit 2
status=0

# forbid DIR PATTERN...: no file under DIR includes a header under any of the patterns.
forbid() {
  local dir=$1
  shift
  local found
  for target in "$@"; do
    found=$(grep -rnE "#include [<\"]${target}/" "$dir" --include='*.h' --include='*.cpp' 2>/dev/null)
    if [ -n "$found" ]; then
      echo "$dir must not include from $target/:"
      echo "$found"
      status=1
    fi
  done
}

above_base=(platform store state messaging widgets screens app)
forbid base "${above_base[@]}" nmea
forbid nmea "${above_base[@]}"
forbid platform/api platform/display platform/script platform/headless platform/qt store state messaging widgets screens app base
forbid platform/geocoding platform/display platform/script platform/headless platform/qt store state messaging widgets screens app
forbid platform/display platform/script platform/headless platform/qt store state messaging widgets screens app
forbid platform/script platform/headless platform/qt store state messaging widgets screens app
# The headless engine sits at the top beside app/: its stack resets the records of state/.
forbid platform/headless platform/qt store messaging widgets screens app
forbid store platform state messaging widgets screens app
forbid state messaging widgets screens app platform/headless platform/qt platform/script
forbid messaging state widgets screens app platform/headless platform/qt platform/script
forbid widgets state messaging screens app platform/headless platform/qt platform/script
forbid screens app platform/headless platform/qt platform/script

# The engine-free helpers of the Qt engine (sms: URIs, the window's scale, the map's sources)
# stand on base and the service interfaces only, and never on Qt.
for helper in platform/sms platform/window platform/maps; do
  forbid "$helper" platform/display platform/script platform/headless platform/qt store state messaging widgets screens app
done

# Qt only in platform/qt and app/main.cpp.
qt=$(grep -rnE '#include <(Q[A-Za-z]+|qt[a-z]*/|Qt[A-Za-z]+/)' base nmea platform/api platform/display platform/geocoding platform/script \
       platform/sms platform/window platform/maps platform/headless store state messaging widgets screens app --include='*.h' --include='*.cpp' 2>/dev/null |
     grep -v '^app/main.cpp:')
if [ -n "$qt" ]; then
  echo "Qt outside platform/qt and app/main.cpp:"
  echo "$qt"
  status=1
fi

# Transcript lines are the driver's alone: the core reports typed events, and nothing outside
# platform/script quotes text for a line or writes an "@..." line.
lines=$(grep -rnE 'quoteText|"@[a-z]' base nmea platform/api platform/display platform/geocoding platform/headless \
          platform/qt store state messaging widgets screens app bench --include='*.h' --include='*.cpp' 2>/dev/null)
if [ -n "$lines" ]; then
  echo "Transcript lines formatted outside platform/script:"
  echo "$lines"
  status=1
fi

[ $status = 0 ] && echo "layering holds"
exit $status
