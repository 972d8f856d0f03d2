#!/usr/bin/env bash
# The data folder: a missing one is made private, an existing one keeps its mode; one app per
# folder, a second one (headless or window) hands over to the first and touches nothing; an app
# whose lock file is a symlink leaves with status 3; a lock left by a killed app is taken over.
set -euo pipefail
veyrol=$1
work=$(mktemp -d)
first=""
cleanup() {
  exec 3>&- 2>/dev/null || true
  [ -n "$first" ] && kill "$first" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "$*"; exit 1; }
mode() { stat -c %a "$1"; }
run() { printf 'wait 1750\nquit\n' | "$veyrol" --headless --data-dir "$@" >/dev/null; }

# Modes: made 0700 (with its missing parents); kept as found, a symlink's target too.
run "$work/new/nested"
[[ $(mode "$work/new/nested") == 700 && $(mode "$work/new") == 700 ]] || fail "new folders: $(mode "$work/new") $(mode "$work/new/nested")"
for m in 750 755 500; do
  mkdir -m "$m" "$work/kept$m"
  run "$work/kept$m" 2>/dev/null || true
  [[ $(mode "$work/kept$m") == "$m" ]] || fail "a $m folder became $(mode "$work/kept$m")"
done
mkdir -m 755 "$work/target"
ln -s "$work/target" "$work/link"
run "$work/link"
[[ $(mode "$work/target") == 755 ]] || fail "the symlink's target became $(mode "$work/target")"

# The window prepares its folder the same way, when the build has one.
window() {
  XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
    timeout 60 "$veyrol" --data-dir "$1" --exit-after-first-frame >/dev/null 2>"$work/window.err"
}
if window "$work/win/new" || ! grep -q 'this build has no window' "$work/window.err"; then
  [[ $(mode "$work/win/new") == 700 && $(mode "$work/win") == 700 ]] || fail "the window's new folder: $(mode "$work/win/new")"
  mkdir -m 750 "$work/win/kept"
  window "$work/win/kept" || fail "the window did not start on a 750 folder: $(cat "$work/window.err")"
  [[ $(mode "$work/win/kept") == 750 ]] || fail "the window made a 750 folder $(mode "$work/win/kept")"
fi

# A lock file that is a symlink (dangling or not) or a folder is never followed nor used: the app
# says so and leaves with status 3 before it touches anything, the window too.
: >"$work/elsewhere"
for planted in dangling file directory; do
  folder="$work/planted-$planted"
  mkdir -m 700 "$folder"
  case $planted in
    dangling) ln -s "$work/nowhere" "$folder/.veyrol.lock"; said="is a symbolic link" ;;
    file) ln -s "$work/elsewhere" "$folder/.veyrol.lock"; said="is a symbolic link" ;;
    directory) mkdir "$folder/.veyrol.lock"; said="is a directory" ;;
  esac
  status=0
  err=$(printf 'wait 1750\nquit\n' | "$veyrol" --headless --data-dir "$folder" 2>&1 >/dev/null) || status=$?
  [[ $status == 3 ]] || fail "a $planted lock gave status $status: $err"
  grep -qF "The lock file $folder/.veyrol.lock $said; not starting" <<<"$err" || fail "a $planted lock said: $err"
  if "$veyrol" --help | grep -q -- '--script'; then
    status=0
    err=$(XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
      timeout 30 "$veyrol" --data-dir "$folder" --exit-after 5000 2>&1 >/dev/null) || status=$?
    if ! grep -q 'this build has no window' <<<"$err"; then
      [[ $status == 3 ]] || fail "a window on a $planted lock gave status $status: $err"
      grep -qF "The lock file $folder/.veyrol.lock $said" <<<"$err" || fail "the window on a $planted lock said: $err"
    fi
  fi
  [[ $(ls -A "$folder") == .veyrol.lock ]] || fail "the app wrote the folder with a $planted lock: $(ls -A "$folder")"
done
[[ ! -e $work/nowhere && ! -s $work/elsewhere ]] || fail "a link's target was made or written"

# A first app that keeps running, fed through a pipe.
start_first() {
  rm -f "$work/in" && mkfifo "$work/in"
  "$veyrol" --headless --data-dir "$work/one" <"$work/in" >"$work/first.out" 2>&1 &
  first=$!
  exec 3>"$work/in"
  _until=$((SECONDS + 60)); while ((SECONDS < _until)); do grep -q '^Setting theme' "$work/first.out" 2>/dev/null && return; sleep 0.05; done
  fail "the first app did not start: $(cat "$work/first.out")"
}
mkdir "$work/one"
printf '{"iotSimNo":"+49 170 1234"}' >"$work/one/settings.json"
start_first
printf 'wait 1750\n' >&3
before=$(cd "$work/one" && ls -l --time-style=full-iso settings.json data.json && md5sum settings.json data.json)

status=0
err=$(printf 'wait 1750\ntab 3\nquit\n' | "$veyrol" --headless --data-dir "$work/one" 2>&1 >/dev/null) || status=$?
[[ $status == 0 ]] || fail "a second headless app gave status $status: $err"
grep -q "Veyrol is already running on the data folder $work/one (process $first); brought it to the front" <<<"$err" || fail "no clear line: $err"

# The window hands over the same way, when the build has one.
if "$veyrol" --help | grep -q -- '--script'; then
  status=0
  err=$(XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
    timeout 30 "$veyrol" --data-dir "$work/one" --exit-after 5000 2>&1 >/dev/null) || status=$?
  if ! grep -q 'this build has no window' <<<"$err"; then
    [[ $status == 0 ]] || fail "a second window gave status $status: $err"
    grep -q 'Veyrol is already running on the data folder.*brought it to the front' <<<"$err" || fail "the window said: $err"
  fi
fi
after=$(cd "$work/one" && ls -l --time-style=full-iso settings.json data.json && md5sum settings.json data.json)
[[ $before == "$after" ]] || fail "the second app touched the first one's files"

# The first app goes on and its writes land.
printf 'tab 2\nwait 250\nswitch r1 on\nwait 100\nquit\n' >&3
exec 3>&-
wait "$first" || true
first=""
grep -qF '"r1":true' "$work/one/settings.json" || fail "the first app's write is missing: $(cat "$work/one/settings.json")"

# A killed app's lock is stale: the next start takes it over.
start_first
kill -9 "$first"
wait "$first" 2>/dev/null || true
first=""
exec 3>&-
status=0
printf 'wait 1750\nquit\n' | "$veyrol" --headless --data-dir "$work/one" >/dev/null 2>"$work/err" || status=$?
[[ $status == 0 ]] || fail "a stale lock stopped the start: status $status, $(cat "$work/err")"
