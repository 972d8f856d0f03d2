#!/usr/bin/env bash
# Another user on the machine (65534, through setpriv) finds the tile gate's port in
# /proc/net/tcp, as anyone can: its requests are refused unanswered and fetch nothing, and the
# connections it opens and holds silent are closed within seconds, so the map still gets its
# tiles (the window offscreen, tiles and definitions from a loopback server).
set -euo pipefail
veyrol=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
chmod 755 "$work"
stub_pid="" app_pid=""
cleanup() {
  exec 3>&- 2>/dev/null || true
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$stub_pid" ] && kill "$stub_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
[ "$(id -u)" = 0 ] && command -v setpriv >/dev/null || { echo "needs root and setpriv to act as another user"; exit 77; }
as_other=(setpriv --reuid=65534 --regid=65534 --clear-groups)
"${as_other[@]}" /usr/bin/python3 -c 'pass' || { echo "user 65534 cannot run /usr/bin/python3 here"; exit 77; }
probe=$(printf 'quit\n' | QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software "$veyrol" --script --data-dir "$work/probe" 2>&1 || true)
if grep -q 'has no window' <<<"$probe"; then
  echo "this build has no window; nothing to check"
  exit 0
fi

python3 "$here/map_stub.py" "$work/port" &
stub_pid=$!
deadline=$((SECONDS + 30))
until [ -s "$work/port" ]; do ((SECONDS < deadline)) || fail "the stub did not start"; sleep 0.05; done
base="http://127.0.0.1:$(cat "$work/port")"
. "$here/lib/loopback_providers.sh"
write_loopback_providers "$work/providers" "$base"

mkdir -m 700 "$work/runtime"
mkfifo "$work/in"
XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME="$work/cache" QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
  "$veyrol" --script --data-dir "$work/data" --map-providers "$work/providers" <"$work/in" >"$work/out" 2>"$work/err" &
app_pid=$!
exec 3>"$work/in"
printf 'until "@scene \\"menu\\""\ntab 4\nuntil "@map shown"\n' >&3
tiles() { find "$work/cache" -type f -name '*.png' 2>/dev/null | wc -l; }
# The window runs its event loop only inside a command: short waits keep it going meanwhile.
pump() { printf 'wait 100\n' >&3; }
deadline=$((SECONDS + 60))
until (($(tiles) > 0)); do
  ((SECONDS < deadline)) || fail "the map drew no tile: $(tail -n 5 "$work/err")"
  pump
  sleep 0.1
done

# The gate's port, as another user sees it: a loopback listener of the app's.
port=$(ss -Hltnp 2>/dev/null | awk -v pid="pid=$app_pid," '$0 ~ pid && $4 ~ /^127\.0\.0\.1:/ { split($4, a, ":"); print a[2]; exit }')
[ -n "$port" ] || fail "no loopback listener of the app's: $(ss -Hltnp)"
before=$(tiles)

# As user 65534: requests without the secret, then 40 connections held silent.
# The window keeps running while the other user tries: a background feed of short waits.
(while kill -0 "$app_pid" 2>/dev/null; do printf 'wait 100\n'; sleep 0.1; done) >&3 &
feeder=$!
result=$("${as_other[@]}" /usr/bin/python3 - "$port" <<'PY'
import socket, sys, time
port = int(sys.argv[1])
def closed_unanswered(request):
    s = socket.create_connection(("127.0.0.1", port), timeout=20)
    s.sendall(request)
    got = b""
    try:
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            got += chunk
            break  # answered: that is enough to know
    except ConnectionResetError:
        pass
    return got == b""
for request in (b"GET /repo/map/street HTTP/1.1\r\nHost: x\r\n\r\n",
                b"GET /tile/map/street/3/4/5 HTTP/1.1\r\n\r\n" * 100,
                b"GET /0123456789abcdef0123456789abcdef/repo/map/street HTTP/1.1\r\n\r\n"):
    if not closed_unanswered(request):
        print("answered"); sys.exit(0)
held = [socket.create_connection(("127.0.0.1", port), timeout=20) for _ in range(40)]
start = time.monotonic()
open_ = list(held)
while open_ and time.monotonic() - start < 60:
    for s in list(open_):
        s.setblocking(False)
        try:
            if s.recv(1) == b"":
                open_.remove(s)
        except BlockingIOError:
            pass
        except (ConnectionResetError, OSError):
            open_.remove(s)
    time.sleep(0.05)
print("refused; %d of 40 held connections closed after %.1f s" % (40 - len(open_), time.monotonic() - start))
PY
) || fail "the other user's client failed: $result"
kill "$feeder" 2>/dev/null || true
wait "$feeder" 2>/dev/null || true
echo "another user: $result"
[[ $result == refused\;\ 40\ of\ 40* ]] || fail "another user got: $result"

# The map still gets tiles: another map type asks for new ones.
printf 'tap "Satellite"\n' >&3
deadline=$((SECONDS + 60))
until (($(tiles) > before)); do
  ((SECONDS < deadline)) || fail "no new tile after the other user's connections"
  pump
  sleep 0.1
done
printf 'quit\n' >&3
exec 3>&-
wait "$app_pid" || true
app_pid=""
echo "the map drew $(tiles) tiles"
