#!/usr/bin/env bash
# Started again on the same data folder, the app hands over to the one running there: the
# second start asks it to come forward and leaves with status 0, headless and in the window. A
# first app that does not answer (stopped) makes the second leave with status 3 after about a
# second; a socket left by a killed app does not stop the next one; a link planted as the socket
# is never followed.
set -euo pipefail
veyrol=$1
work=$(mktemp -d)
first=""
cleanup() {
  exec 3>&- 2>/dev/null || true
  if [ -n "$first" ]; then
    kill -CONT "$first" 2>/dev/null || true
    kill "$first" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "$*"; exit 1; }
waitfor() {  # waitfor DESCRIPTION COMMAND...: until the command succeeds, or fail
  local what=$1
  shift
  _until=$((SECONDS + 60)); while ((SECONDS < _until)); do "$@" && return; sleep 0.05; done
  fail "$what did not happen: $(cat "$work/first.out" 2>/dev/null)"
}
second() {  # second [ARGS...]: a headless second start; sets status and err
  status=0
  err=$(printf 'wait 1750\ntab 3\nquit\n' | timeout 20 "$veyrol" --headless --data-dir "$work/one" "$@" 2>&1 >/dev/null) || status=$?
}
start_first() {
  rm -f "$work/in" && mkfifo "$work/in"
  "$veyrol" --headless --data-dir "$work/one" <"$work/in" >"$work/first.out" 2>&1 &
  first=$!
  exec 3>"$work/in"
  waitfor "the first app's start" grep -q '^Setting theme' "$work/first.out"
  waitfor "the first app's socket" test -S "$work/one/.veyrol.sock"
}
stop_first() {
  printf 'quit\n' >&3
  exec 3>&-
  wait "$first" || true
  first=""
}
mkdir -m 700 "$work/one"

# Headless: the second start hands over and leaves; the first says it was asked.
start_first
[[ $(stat -c %a "$work/one/.veyrol.sock") == 600 ]] || fail "the socket is $(stat -c %a "$work/one/.veyrol.sock")"
second
[[ $status == 0 ]] || fail "a second start gave status $status: $err"
grep -qF "Veyrol is already running on the data folder $work/one (process $first); brought it to the front" <<<"$err" ||
  fail "the second start said: $err"
waitfor "the first app's line" grep -q 'asked to come forward by a second start' "$work/first.out"

# A stopped first app does not answer: status 3 after about a second, as before the hand-over.
kill -STOP "$first"
started=$(date +%s%N)
second
took=$((($(date +%s%N) - started) / 1000000))
kill -CONT "$first"
[[ $status == 3 ]] || fail "a second start on a stopped app gave status $status: $err"
grep -qF "Veyrol is already running on the data folder $work/one (process $first); not starting a second one" <<<"$err" ||
  fail "the second start on a stopped app said: $err"
echo "a second start gave up on a stopped app after $took ms"
((took >= 900 && took < 10000)) || fail "the second start waited $took ms for a stopped app"
stop_first
[[ ! -e $work/one/.veyrol.sock ]] || fail "the socket stayed after the app ended"

# A killed app leaves its socket; the next start takes it over and is reached through it.
start_first
kill -9 "$first"
wait "$first" 2>/dev/null || true
first=""
exec 3>&-
[[ -S $work/one/.veyrol.sock ]] || fail "the killed app left no socket (nothing stale to test)"
start_first
second
[[ $status == 0 ]] || fail "after a stale socket a second start gave status $status: $err"
stop_first

# A hostile folder: a link planted as the socket leads to the app running on another folder. A
# second start there never asks through it (the lock held here, status 3), and an app starting
# there puts its own socket in the link's place, the link's target left alone.
start_first
mkdir -m 700 "$work/two"
ln -s "$work/one/.veyrol.sock" "$work/two/.veyrol.sock"
exec 4<"$work/two"
flock -n 4 || fail "could not hold the second folder's lock"
status=0
err=$(printf 'quit\n' | timeout 20 "$veyrol" --headless --data-dir "$work/two" 2>&1 >/dev/null 4>&-) || status=$?
exec 4>&-
[[ $status == 3 ]] || fail "a second start through a planted link gave status $status: $err"
status=0
err=$(printf 'quit\n' | timeout 20 "$veyrol" --headless --data-dir "$work/two" 2>&1 >/dev/null) || status=$?
[[ $status == 0 ]] || fail "an app on a folder with a planted link gave status $status: $err"
[[ -S $work/one/.veyrol.sock ]] || fail "the link's target went"
! grep -q 'asked to come forward' "$work/first.out" || fail "the app on the other folder was asked through the link"
second
[[ $status == 0 ]] || fail "the link's target stopped answering: status $status: $err"
stop_first

# The window comes forward the same way, when the build has one.
window() {
  XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
    timeout 60 "$veyrol" --data-dir "$work/one" "$@"
}
if "$veyrol" --help | grep -q -- '--script'; then
  XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
    "$veyrol" --data-dir "$work/one" --exit-after 50000 >/dev/null 2>"$work/first.out" &
  first=$!
  waitfor "the window's socket" test -S "$work/one/.veyrol.sock"
  status=0
  err=$(window --exit-after 5000 2>&1 >/dev/null) || status=$?
  [[ $status == 0 ]] || fail "a second window gave status $status: $err"
  grep -qF "Veyrol is already running on the data folder $work/one (process $first); brought it to the front" <<<"$err" ||
    fail "the second window said: $err"
  waitfor "the window's raise" grep -q 'asked to come forward by a second start; raised the window' "$work/first.out"
  # A headless second start reaches the window too.
  second
  [[ $status == 0 ]] || fail "a headless second start on a window gave status $status: $err"
  kill "$first"
  wait "$first" 2>/dev/null || true
  first=""
fi
