#!/usr/bin/env bash
# The map reaches no host its provider definitions don't name. In a network namespace of its
# own (loopback only), with a DNS stand-in that logs every name asked for and strace logging
# every connection, the window visits the Map screen with a repository that answers 404, one
# that refuses the connection, and a folder that holds no definitions: no name is looked up and
# nothing but loopback is reached. With the app's own definitions, the names looked up are
# those the definitions give (which shows that the log sees lookups).
set -euo pipefail
veyrol=$1
# The pass without sanitizers runs this; a sanitizer build cannot (LeakSanitizer cannot run under strace).
if ldd "$veyrol" 2>/dev/null | grep -q libasan; then
  echo "skipped: $veyrol is a sanitizer build"
  exit 0
fi
here=$(cd "$(dirname "$0")" && pwd)

if [ -z "${VEYROL_OWN_NETNS:-}" ]; then
  skip() { echo "map_no_outside_host: skipped: $*"; exit 0; }
  [ "$(id -u)" = 0 ] || skip "needs root for a network namespace of its own"
  command -v strace >/dev/null || skip "needs strace (Debian package strace)"
  probe=$(printf 'quit\n' | QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software XDG_RUNTIME_DIR=/nonexistent \
    "$veyrol" --script --data-dir "$(mktemp -d)" 2>&1 || true)
  grep -q 'has no window' <<<"$probe" && skip "this build has no window"
  unshare -n -m true 2>/dev/null || skip "unshare -n -m is refused here (no CAP_SYS_ADMIN)"
  exec unshare -n -m env VEYROL_OWN_NETNS=1 bash "$0" "$@"
fi

work=$(mktemp -d)
stub_pid=""
cleanup() {
  [ -n "$stub_pid" ] && kill "$stub_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

ip link set lo up
# Name lookups go to the stand-in: this mount namespace's own resolv.conf, and no hosts file
# that could answer before it.
printf 'nameserver 127.0.0.1\noptions attempts:1 timeout:1\n' >"$work/resolv.conf"
mount --bind "$work/resolv.conf" /etc/resolv.conf
printf '127.0.0.1 localhost\n' >"$work/hosts"
mount --bind "$work/hosts" /etc/hosts

python3 "$here/outside_stub.py" "$work/port" "$work/names" "$work/paths" &
stub_pid=$!
deadline=$((SECONDS + 60))
until [ -s "$work/port" ]; do
  ((SECONDS < deadline)) || fail "the stand-ins did not start within 60 s"
  sleep 0.05
done
port=$(cat "$work/port")
# The log works: a lookup of our own is seen.
getent hosts probe.invalid >/dev/null || true
grep -q '^probe.invalid ' "$work/names" || fail "the DNS stand-in saw no lookup"
: >"$work/names"

mkdir -p "$work/runtime"
chmod 700 "$work/runtime"
closed=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')

# visit NAME PROVIDERS MARK: the Map screen, every connection logged, until MARK (a command)
# holds: the app has got as far as asking for the definitions. The window runs while the driver
# carries out a command, so it is given 200 ms waits as the mark is looked for (one at a time,
# none queued). Then 2 s more in which nothing else may be looked up, and the app quits.
visit() {
  local name=$1 providers=$2 mark=$3 app deadline
  : >"$work/names"
  rm -f "$work/in-$name"
  mkfifo "$work/in-$name"
  XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME="$work/cache-$name" \
    QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software timeout 150 \
    strace -f -qq -e trace=connect -o "$work/connects-$name" \
    "$veyrol" --script --data-dir "$work/data-$name" ${providers:+--map-providers "$providers"} \
    <"$work/in-$name" >"$work/out-$name" 2>"$work/err-$name" &
  app=$!
  exec 8>"$work/in-$name"
  printf '%s\n' 'until "@scene \"menu\"" 60000' 'tab 4' 'until "@map shown" 60000' >&8
  deadline=$((SECONDS + 90))
  until grep -q '^@map shown' "$work/out-$name" && $mark; do
    if ((SECONDS >= deadline)) || ! kill -0 "$app" 2>/dev/null; then
      exec 8>&-
      grep -v '^text\|^image' "$work/out-$name" >&2
      fail "$name: within 90 s, the map was not shown or the definitions were not asked for ($mark)"
    fi
    printf 'wait 200\n' >&8
    sleep 0.2
  done
  printf '%s\n' 'wait 2000' 'quit' >&8
  exec 8>&-
  wait "$app" || fail "$name: the window ended with status $?"
  # Every inet connection of the app: only loopback.
  outside=$(grep -E 'sa_family=AF_INET6?' "$work/connects-$name" | grep -vE 'inet_addr\("127\.0\.0\.1"\)' || true)
  [ -z "$outside" ] || { printf '%s\n' "$outside" >&2; fail "$name: connections beyond loopback"; }
}
# The marks: a definition asked of the repository (the others follow); a connection to the closed port tried;
# the folder's read is done by the time the map is shown; the first name looked up.
a_definition_asked() { [ -s "$work/paths" ]; }
closed_port_tried() { grep -q "sin_port=htons($closed)" "$work/connects-repository-refused"; }
a_name_looked_up() { [ -s "$work/names" ]; }

visit repository-404 "http://127.0.0.1:$port/" a_definition_asked
[ ! -s "$work/names" ] || { cat "$work/names" >&2; fail "repository-404: names looked up"; }
[ "$(grep -c '' "$work/paths")" -ge 7 ] || fail "repository-404: not every definition was asked for: $(cat "$work/paths")"

visit repository-refused "http://127.0.0.1:$closed/" closed_port_tried
[ ! -s "$work/names" ] || { cat "$work/names" >&2; fail "repository-refused: names looked up"; }

visit missing-folder "$work/no-such-folder" true
[ ! -s "$work/names" ] || { cat "$work/names" >&2; fail "missing-folder: names looked up"; }

# The app's own definitions: only the hosts they name are looked up.
visit own-definitions "" a_name_looked_up
named=$(find "$here/../../map-providers" -type f -exec grep -ho '"UrlTemplate": *"[a-z]*://[^/"]*' {} + |
  sed 's#.*://##' | sort -u)
looked=$(cut -d' ' -f1 "$work/names" | sort -u)
[ -n "$looked" ] || fail "own-definitions: no lookup seen for the definitions' hosts"
stray=$(comm -23 <(printf '%s\n' "$looked") <(printf '%s\n' "$named"))
[ -z "$stray" ] || { printf '%s\n' "$stray" >&2; fail "own-definitions: names no definition gives"; }
echo "map_no_outside_host: ok (looked up: $(tr '\n' ' ' <<<"$looked"))"
