#!/usr/bin/env bash
# Runs a command beside a virtual X server of its own:
#
#   tools/with-xvfb.sh "SERVER ARGS" COMMAND [ARGS...]
#
# Xvfb picks a free display itself and writes its number to us (-displayfd), so runs side by side
# never race for a display as `xvfb-run -a` does. Standard input passes through to COMMAND; the
# exit status is COMMAND's.
set -euo pipefail
command -v Xvfb >/dev/null || { echo "with-xvfb: Xvfb is missing (apt-get install xvfb)" >&2; exit 127; }
server_args="$1"
shift
number_file="$(mktemp)"
# shellcheck disable=SC2086 # the server's arguments are words by design
Xvfb -displayfd 3 -nolisten tcp $server_args 3>"$number_file" </dev/null >/dev/null 2> >(grep -Ev 'fd limit|^_XSERVTrans' >&2) &
server=$!
cleanup() { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -f "$number_file"; }
trap cleanup EXIT
# The number arrives with a line break once the server listens (within a minute, on a busy
# machine too).
deadline=$((SECONDS + 60))
until grep -q $'\n' "$number_file" 2>/dev/null; do
  kill -0 "$server" 2>/dev/null || { echo "with-xvfb: Xvfb did not start" >&2; exit 1; }
  ((SECONDS < deadline)) || { echo "with-xvfb: Xvfb gave no display within 60 s" >&2; exit 1; }
  sleep 0.01
done
status=0
DISPLAY=":$(head -n 1 "$number_file")" "$@" || status=$?
exit "$status"
