#!/usr/bin/env bash
# Where the data folder is, by the XDG rules: a relative XDG_DATA_HOME is ignored, without HOME
# the home comes from the password database, and with neither the app says so and leaves
# (status 2) instead of writing under "/" or wherever it was started. A data folder whose path
# cannot be used says what is wrong with it; one whose path is too long for a socket beside it
# is still reached by a second start, through a socket in the private runtime folder.
set -euo pipefail
veyrol=$1
work=$(mktemp -d)
chmod 755 "$work"
first=""
cleanup() {
  exec 3>&- 2>/dev/null || true
  [ -n "$first" ] && kill "$first" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "$*"; exit 1; }
quick() { printf 'wait 1750\nquit\n'; }
mkdir -m 700 "$work/home" "$work/run"
has_window=0
"$veyrol" --help | grep -q -- '--script' && has_window=1

# A relative XDG_DATA_HOME is ignored: the folder is the one under HOME, headless and window.
cd "$work"
quick | env HOME="$work/home" XDG_DATA_HOME=relative "$veyrol" --headless >/dev/null 2>&1 || fail "headless did not start"
[[ -f $work/home/.local/share/Veyrol/settings.json ]] || fail "headless did not use HOME: $(find "$work" -name settings.json)"
[[ ! -e $work/relative ]] || fail "headless used the relative XDG_DATA_HOME"
if ((has_window)); then
  rm -rf "$work/home/.local"
  env HOME="$work/home" XDG_DATA_HOME=relative XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen \
    QT_QUICK_BACKEND=software timeout 60 "$veyrol" --exit-after-first-frame >/dev/null 2>"$work/err" ||
    fail "the window did not start: $(cat "$work/err")"
  [[ -f $work/home/.local/share/Veyrol/settings.json ]] || fail "the window did not use HOME: $(find "$work" -name settings.json)"
  [[ ! -e $work/relative ]] || fail "the window used the relative XDG_DATA_HOME"
fi

# Without HOME: the password database's home (user 65534's), never the folder it was started in
# nor "/". A user with no entry there gets one line and status 2.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null && setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$veyrol"; then
  nobody_home=$(getent passwd 65534 | cut -d: -f6)
  mkdir -m 700 "$work/run-nobody" && chown 65534:65534 "$work/run-nobody"
  mkdir -m 755 "$work/cwd" && chown 65534:65534 "$work/cwd"
  cd "$work/cwd"
  status=0
  err=$(quick | env -u HOME -u XDG_DATA_HOME XDG_RUNTIME_DIR="$work/run-nobody" setpriv --reuid=65534 --regid=65534 --clear-groups \
    "$veyrol" --headless 2>&1 >/dev/null) || status=$?
  [[ ! -e $work/cwd/.local ]] || fail "without HOME the app wrote where it was started"
  if [[ -w $nobody_home ]]; then :; else
    grep -qF "$nobody_home/.local/share/Veyrol" <<<"$err" || fail "without HOME the app said: $err"
  fi
  status=0
  err=$(quick | env -u HOME -u XDG_DATA_HOME XDG_RUNTIME_DIR="$work/run-nobody" setpriv --reuid=54321 --regid=54321 --clear-groups \
    "$veyrol" --headless 2>&1 >/dev/null) || status=$?
  [[ $status == 2 ]] || fail "with no home at all: status $status: $err"
  grep -qF "veyrol: no home folder: HOME is not an absolute path, the password database has none for user 54321" <<<"$err" ||
    fail "with no home at all the app said: $err"
  [[ ! -e $work/cwd/.local ]] || fail "with no home the app wrote where it was started"
  cd "$work"
fi

# A name over 255 bytes: said as such, status 2, nothing to remove.
long=$(printf 'n%.0s' $(seq 300))
status=0
err=$(quick | "$veyrol" --headless --data-dir "$work/$long" 2>&1 >/dev/null) || status=$?
[[ $status == 2 ]] || fail "a 300-byte name gave status $status: $err"
grep -qF "a name in the data folder's path is 300 bytes long" <<<"$err" || fail "a 300-byte name said: $err"
! grep -q 'remove it' <<<"$err" || fail "a 300-byte name asked to remove something: $err"

# A path too long for a socket beside it (over 107 bytes): a second start still hands over.
deep="$work/$(printf 'd%.0s' $(seq 60))/$(printf 'e%.0s' $(seq 60))"
mkdir -p -m 700 "$deep"
rm -f "$work/in" && mkfifo "$work/in"
XDG_RUNTIME_DIR="$work/run" "$veyrol" --headless --data-dir "$deep" <"$work/in" >"$work/first.out" 2>&1 &
first=$!
exec 3>"$work/in"
deadline=$((SECONDS + 60))
until grep -q '^Setting theme' "$work/first.out" && ls "$work/run" | grep -q '^veyrol-.*\.sock$'; do
  ((SECONDS < deadline)) || fail "the first app on a deep folder did not listen: $(cat "$work/first.out"; ls -la "$work/run")"
  sleep 0.05
done
! grep -q 'cannot reach this one' "$work/first.out" || fail "the first app said: $(cat "$work/first.out")"
status=0
err=$(quick | XDG_RUNTIME_DIR="$work/run" "$veyrol" --headless --data-dir "$deep/." 2>&1 >/dev/null) || status=$?
[[ $status == 0 ]] || fail "a second start on a deep folder gave status $status: $err"
grep -qF "brought it to the front" <<<"$err" || fail "a second start on a deep folder said: $err"
printf 'quit\n' >&3
exec 3>&-
wait "$first" || true
first=""
! ls "$work/run" | grep -q '^veyrol-' || fail "the runtime socket stayed after the app ended"
echo "XDG rules and long paths: all held"
