#!/usr/bin/env bash
# A save of a big notebook runs behind the window. Under Xvfb, with data.json's flush held until
# the script lets it go (lib/hold_fsync.c, loaded into the app), and real input (xdotool):
#  - a 200 MB notebook: a tap on the Home tab while the save's write is held changes the window
#    (a save on the UI thread would hold the frame with it), and the save lands once let go;
#  - SIGKILL while the write is held, or just as it is let go: data.json decodes and holds the
#    last save or the new one, never a part;
#  - SIGTERM while the write is held: the app ends only once the write landed, and it holds the
#    new value.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/window_probe.sh"
veyrol=$1
here=$(cd "$(dirname "$0")" && pwd)
need_tools Xvfb xdotool python3 cc
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
need_window "$veyrol" "$work/runtime"
cc -shared -fPIC -O2 -o "$work/hold_fsync.so" "$here/lib/hold_fsync.c" -ldl

# run CASE MB: prints the harness's line
run() {
  rm -rf "$work/case" && mkdir "$work/case"
  XDG_RUNTIME_DIR="$work/runtime" bash "$here/../../tools/with-xvfb.sh" "-screen 0 720x1440x24" \
    python3 "$here/lib/save_window.py" "$veyrol" "$work/case" "$2" "$1" "$work/hold_fsync.so"
}
failed=0
check() {  # NAME RESULT ALLOWED...
  local name=$1 result=$2
  shift 2
  local allowed
  for allowed in "$@"; do
    [[ $result == "$allowed" ]] && { echo "$name: $result"; return; }
  done
  echo "$name: $result (expected ${*// / or })"
  case $result in FAIL*) echo "--- the app said:"; cut -c1-300 "$work/case/app.log" | tail -n 15 ;; esac
  failed=1
}

result=$(run tap 200)
case $result in
  FAIL*) check "tap during a 200 MB save" "$result" "a frame" ;;
  *)
    read -r frame landed <<<"$result"
    if ((landed == 0)); then
      echo "tap during a 200 MB save: the window changed $frame ms after the tap, the write still held"
    else
      echo "tap during a 200 MB save: the window changed only after the write landed"
      failed=1
    fi
    ;;
esac
check "SIGKILL while the write is held" "$(run kill 20)" old
check "SIGKILL as the write is let go" "$(run kill-after 20)" old new
check "SIGTERM while the write is held" "$(run term 20)" "0 new"
exit "$failed"
