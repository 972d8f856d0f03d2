#!/usr/bin/env bash
# One app per data folder, whatever becomes of the lock file beside the owner's files: deleted
# while the first app runs, or mode 000 for an owner who is not root. A second start hands over
# to the first (or leaves with status 3) and never runs beside it, so the first one's keys are
# all kept. A folder that cannot be locked is not started on: status 3 and one line saying so.
# The owner is user 65534 (through setpriv) when this runs as root, so permission bits count.
set -euo pipefail
veyrol=$1
work=$(mktemp -d)
chmod 755 "$work"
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
waitfor() {  # waitfor DESCRIPTION COMMAND...: until the command succeeds (60 s at most), or fail
  local what=$1
  shift
  local deadline=$((SECONDS + 60))
  until "$@"; do
    ((SECONDS < deadline)) || fail "$what did not happen: $(cat "$work/first.out" 2>/dev/null)"
    sleep 0.05
  done
}

as_owner=()
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || { echo "setpriv is missing"; exit 77; }
  as_owner=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  "${as_owner[@]}" test -x "$veyrol" || { echo "user 65534 cannot run $veyrol here"; exit 77; }
fi
owned_dir() {  # owned_dir PATH: a private folder of the owner's
  mkdir -m 700 "$1"
  [ "$(id -u)" != 0 ] || chown 65534:65534 "$1"
}
mkdir -m 755 "$work/home"
[ "$(id -u)" != 0 ] || chown 65534:65534 "$work/home"
owner() { HOME="$work/home" XDG_RUNTIME_DIR="$work/home" "${as_owner[@]}" "$veyrol" --headless "$@"; }

start_first() {  # start_first DIR
  rm -f "$work/in" && mkfifo -m 644 "$work/in"
  # Not through the function: the pid must be the app's own, for kill -STOP.
  HOME="$work/home" XDG_RUNTIME_DIR="$work/home" "${as_owner[@]}" "$veyrol" --headless --data-dir "$1" \
    <"$work/in" >"$work/first.out" 2>&1 &
  first=$!
  exec 3>"$work/in"
  waitfor "the first app's start" grep -q '^Setting theme' "$work/first.out"
}
second() {  # second DIR: a second start that tries to add a key; sets status, out and err
  status=0
  out=$(printf 'wait 1750\ntab 5\nwait 300\nedit keyField\ntype "second"\nsubmit\nwait 100\nquit\n' |
    owner --data-dir "$1" 2>"$work/second.err") || status=$?
  err=$(cat "$work/second.err")
}
add_keys() {  # add_keys FROM TO: the first app adds keys k<FROM>..k<TO>
  local i
  for ((i = $1; i <= $2; i++)); do printf 'edit keyField\ntype "k%d"\nsubmit\nwait 50\n' "$i" >&3; done
}
all_stopped() {  # all_stopped PID: every thread of the process is stopped
  local task state
  for task in /proc/"$1"/task/*/stat; do
    state=$(sed 's/.*) //' "$task" | cut -c1) || return 1
    [[ $state == T || $state == t ]] || return 1
  done
}
stop_first() {
  printf 'quit\n' >&3
  exec 3>&-
  wait "$first" || true
  first=""
}
never_beside() {  # never_beside CASE: the second start handed over or left, and ran nothing
  [[ $status == 0 || $status == 3 ]] || fail "$1: a second start gave status $status: $err"
  grep -qF "Veyrol is already running on the data folder" <<<"$err" || fail "$1: the second start said: $err"
  ! grep -q '^Setting theme' <<<"$out" || fail "$1: a second app ran beside the first"
}

for case in deleted mode000; do
  if [[ $case == mode000 && ${#as_owner[@]} == 0 && $(id -u) == 0 ]]; then continue; fi
  dir="$work/$case"
  owned_dir "$dir"
  if [[ $case == mode000 ]]; then
    : >"$dir/.veyrol.lock"
    [ "$(id -u)" != 0 ] || chown 65534:65534 "$dir/.veyrol.lock"
    chmod 000 "$dir/.veyrol.lock"
  fi
  start_first "$dir"
  printf 'wait 1750\ntab 5\nwait 300\n' >&3
  add_keys 1 15
  [[ $case == deleted ]] && rm -f "$dir/.veyrol.lock"
  second "$dir"
  never_beside "$case"
  # Stopped, the first app cannot answer: the second leaves with status 3 all the same.
  waitfor "the first app's keys" grep -q '"k15"' "$dir/data.json"
  kill -STOP "$first"
  # A stop takes effect when each of its threads next runs: ask only once every one has stopped.
  waitfor "the first app's stop" all_stopped "$first"
  second "$dir"
  kill -CONT "$first"
  [[ $status == 3 ]] || fail "$case: a second start beside a stopped app gave status $status: $err"
  never_beside "$case (stopped)"
  add_keys 16 30
  stop_first
  for i in $(seq 30); do
    grep -qF "\"k$i\"" "$dir/data.json" || fail "$case: key k$i is lost: $(head -c 600 "$dir/data.json")"
  done
  ! grep -qF '"second"' "$dir/data.json" || fail "$case: the second app wrote the notebook"
  echo "$case: 30 of 30 keys kept"
done

# A folder the owner may not read cannot be locked: not started on, and one line says why.
if [[ ${#as_owner[@]} != 0 || $(id -u) != 0 ]]; then
  owned_dir "$work/unreadable"
  chmod 300 "$work/unreadable"
  second "$work/unreadable"
  [[ $status == 3 ]] || fail "an unreadable folder gave status $status: $err"
  grep -qF "Cannot lock the data folder $work/unreadable (Permission denied); not starting" <<<"$err" ||
    fail "an unreadable folder said: $err"
  ! grep -q '^Setting theme' <<<"$out" || fail "the app ran on a folder it could not lock"
fi
