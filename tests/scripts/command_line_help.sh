#!/usr/bin/env bash
# --version names the version; --help lists every option the parser takes; a bad option gets
# the help on standard error and status 2.
set -euo pipefail
veyrol=$1
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

version=$("$veyrol" --version)
[[ $version =~ ^Veyrol\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "--version printed: $version"; exit 1; }

help=$("$veyrol" --help)
options=$(grep -oE 'a == "-[-a-z]+"' "$source_dir/app/command_line.cpp" | grep -oE '"-[-a-z]+"' | tr -d '"')
[[ -n $options ]] || { echo "no options found in the parser"; exit 1; }
for option in $options; do
  grep -qE -- "(^|[ ,])$option( |,|$)" <<<"$help" || { echo "--help does not list $option"; exit 1; }
done

status=0
"$veyrol" --no-such-option >/dev/null 2>"${TMPDIR:-/tmp}/veyrol-help-$$" || status=$?
[[ $status == 2 ]] || { echo "a bad option ended with $status"; exit 1; }
grep -q -- '--version' "${TMPDIR:-/tmp}/veyrol-help-$$" || { echo "no usage after a bad option"; exit 1; }
rm -f "${TMPDIR:-/tmp}/veyrol-help-$$"
