#!/usr/bin/env bash
# A value typed into the Data screen's box and never ended by the owner is in data.json once the
# app has ended, however it ends: `quit`, SIGTERM (headless, offscreen window, Xvfb window) or
# the window closed (Xvfb). Each run types into the box of "sample Key", looks that the box
# holds the text, and then ends the app that way.
set -euo pipefail
veyrol=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"

cat >"$work/case.sh" <<'CASE'
# case.sh NAME ENGINE ENDING: ENGINE headless|window, ENDING quit|term|close
set -euo pipefail
name=$1 engine=$2 ending=$3
dir="$WORK/$name"
mkdir -p "$dir"
mkfifo "$dir/in"
case $engine in
  headless) "$VEYROL" --headless --data-dir "$dir/data" <"$dir/in" >"$dir/out" 2>&1 & ;;
  window) "$VEYROL" --script --scale 1 --data-dir "$dir/data" <"$dir/in" >"$dir/out" 2>&1 & ;;
esac
app=$!
exec 7>"$dir/in"
fail() { echo "$name: $1"; echo "--- transcript:"; cat "$dir/out"; kill "$app" 2>/dev/null || true; exit 1; }
printf '%s\n' 'until "@scene \"menu\""' 'tab 5' 'until "@scene \"database\""' 'row 2' "type \"kept after $name\"" 'dump' >&7
_until=$((SECONDS + 60)); while ((SECONDS < _until)); do
  grep -q "^field valueBox .*text=\"kept after $name\"" "$dir/out" && break
  kill -0 "$app" 2>/dev/null || fail "the app ended early"
  sleep 0.05
done
grep -q "^field valueBox .*text=\"kept after $name\"" "$dir/out" || fail "the box never showed the text"
case $ending in
  quit) printf 'quit\n' >&7 ;;
  term) kill -TERM "$app" ;;
  close)
    win=$(xdotool search --name '^Veyrol$' | head -n1)
    [ -n "$win" ] || fail "no window"
    "$HERE/../../tools/x11-close-window.py" "$win" >/dev/null
    # The close reaches the app while this command runs; the script ends after it.
    printf 'wait 30000\n' >&7
    ;;
esac
_until=$((SECONDS + 60)); while ((SECONDS < _until)); do kill -0 "$app" 2>/dev/null || break; sleep 0.05; done
kill -0 "$app" 2>/dev/null && fail "the app did not end"
status=0
wait "$app" || status=$?
exec 7>&-
[ "$status" = 0 ] || fail "the app ended with status $status"
grep -qF "\"sample Key\":\"kept after $name\"" "$dir/data/data.json" ||
  fail "data.json lacks the typed value: $(cat "$dir/data/data.json")"
echo "$name: kept"
CASE

run() { VEYROL="$veyrol" WORK="$work" HERE="$here" bash "$work/case.sh" "$@"; }
run headless-quit headless quit
run headless-sigterm headless term

if ! QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software "$veyrol" --data-dir "$work/probe" \
    --exit-after-first-frame >/dev/null 2>&1; then
  echo "no window in this build: only the headless runs"
  exit 0
fi
QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software run offscreen-quit window quit
QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software run offscreen-sigterm window term

if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  cat >"$work/xvfb.sh" <<XVFB
set -euo pipefail
VEYROL="$veyrol" WORK="$work" HERE="$here" bash "$work/case.sh" xvfb-sigterm window term
VEYROL="$veyrol" WORK="$work" HERE="$here" bash "$work/case.sh" xvfb-close window close
XVFB
  bash "$here/../../tools/with-xvfb.sh" "-screen 0 800x1200x24" bash "$work/xvfb.sh"
fi
