#!/usr/bin/env bash
# A tap that sends a message moves its switch on the next frame, and Send on the compose sheet
# changes the sheet on the next frame; the hand-over to the SMS app follows. Under Xvfb, a real click (xdotool, after an idle pause) on R1 with an SMS app
# registered, and a session bus that holds every connection for 3 s before it closes it (GIO
# connects to it when it starts the app): the switch's first changed frame, and the sheet's after
# Send, must come before the SMS app is started, that is before the bus let go. Finding and starting the app on the UI
# thread would hold the frame until then.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/window_probe.sh"
veyrol=$1
here=$(cd "$(dirname "$0")" && pwd)
need_tools Xvfb xdotool python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime" "$work/tap"
need_window "$veyrol" "$work/runtime"
result=$(XDG_RUNTIME_DIR="$work/runtime" bash "$here/../../tools/with-xvfb.sh" "-screen 0 720x1440x24" \
  python3 "$here/lib/sms_tap.py" "$veyrol" "$work/tap" "$here/../../tools" 3000)
case $result in
  FAIL*) echo "${result#FAIL }"; echo "--- the app said:"; tail -n 20 "$work/tap/app.log"; exit 1 ;;
esac
read -r frame started _ sheet <<<"$result"
((frame < started)) ||
  { echo "the switch moved $frame ms after the tap, after the SMS app was started ($started ms): the tap waited for it"; exit 1; }
((sheet < started)) ||
  { echo "the sheet changed $sheet ms after the tap, after the SMS app was started ($started ms): Send waited for it"; exit 1; }
echo "window_sms_tap: the switch moved $frame ms after the tap, the sheet after Send at $sheet ms; the SMS app started at $started ms"
