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
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
[ -s "$work/port" ] || fail "the stand-ins did not start"
port=$(cat "$work/port")
# The log works: a lookup of our own is seen.
getent hosts probe.invalid >/dev/null || true
grep -q '^probe.invalid ' "$work/names" || fail "the DNS stand-in saw no lookup"
: >"$work/names"

mkdir -p "$work/runtime"
chmod 700 "$work/runtime"
closed=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')

# visit NAME PROVIDERS: the Map screen for a few seconds, every connection logged.
visit() {
  local name=$1 providers=$2
  : >"$work/names"
  printf 'wait 1800\ntab 4\nwait 6000\nquit\n' |
    XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME="$work/cache-$name" \
    QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software timeout 120 \
    strace -f -qq -e trace=connect -o "$work/connects-$name" \
    "$veyrol" --script --data-dir "$work/data-$name" ${providers:+--map-providers "$providers"} \
    >"$work/out-$name" 2>"$work/err-$name" || fail "$name: the window ended with status $?"
  grep -q '^@map shown' "$work/out-$name" || { cat "$work/out-$name" >&2; fail "$name: the map was not shown"; }
  # Every inet connection of the app: only loopback.
  outside=$(grep -E 'sa_family=AF_INET6?' "$work/connects-$name" | grep -vE 'inet_addr\("127\.0\.0\.1"\)' || true)
  [ -z "$outside" ] || { printf '%s\n' "$outside" >&2; fail "$name: connections beyond loopback"; }
}

visit repository-404 "http://127.0.0.1:$port/"
[ ! -s "$work/names" ] || { cat "$work/names" >&2; fail "repository-404: names looked up"; }
[ "$(grep -c '' "$work/paths")" -ge 7 ] || fail "repository-404: the definitions were not asked for"

visit repository-refused "http://127.0.0.1:$closed/"
[ ! -s "$work/names" ] || { cat "$work/names" >&2; fail "repository-refused: names looked up"; }

visit missing-folder "$work/no-such-folder"
[ ! -s "$work/names" ] || { cat "$work/names" >&2; fail "missing-folder: names looked up"; }

# The app's own definitions: only the hosts they name are looked up.
visit own-definitions ""
named=$(find "$here/../../map-providers" -type f -exec grep -ho '"UrlTemplate": *"[a-z]*://[^/"]*' {} + |
  sed 's#.*://##' | sort -u)
looked=$(cut -d' ' -f1 "$work/names" | sort -u)
[ -n "$looked" ] || fail "own-definitions: no lookup seen for the definitions' hosts"
stray=$(comm -23 <(printf '%s\n' "$looked") <(printf '%s\n' "$named"))
[ -z "$stray" ] || { printf '%s\n' "$stray" >&2; fail "own-definitions: names no definition gives"; }
echo "map_no_outside_host: ok (looked up: $(tr '\n' ' ' <<<"$looked"))"
