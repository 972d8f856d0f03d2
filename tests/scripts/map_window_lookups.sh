#!/usr/bin/env bash
# The Map screen on both engines: the headless stand-ins steered by script commands, and the real
# window through `veyrol --script` with an NMEA log (--nmea), a Nominatim-style loopback stub
# (--geocoder) and provider definitions pointing at loopback tiles (--map-providers). Both give
# the same lookups, alerts, centring, markers and marker taps; the window refuses the headless
# steering commands.
set -euo pipefail
veyrol=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
stub_pid=""
cleanup() {
  [ -n "$stub_pid" ] && kill "$stub_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/runtime"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME="$work/cache"

probe=$(printf 'quit\n' | QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
  "$veyrol" --script --data-dir "$work/probe" 2>&1 || true)
if grep -q 'has no window' <<<"$probe"; then
  echo "this build has no window; nothing to compare"
  exit 0
fi

# Nominatim's /reverse and /search, and flat tiles for every other path; the port goes to a file.
cat >"$work/stub.py" <<'EOF'
import http.server, json, struct, sys, urllib.parse, zlib

def png(r, g, b):
    raw = b''.join(b'\x00' + bytes([r, g, b]) * 256 for _ in range(256))
    chunk = lambda t, d: struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 256, 256, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))

TILE = png(240, 236, 226)

class Stub(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        query = urllib.parse.parse_qs(url.query)
        kind, body = 'application/json', None
        if url.path == '/reverse':
            body = {'address': {'house_number': '8', 'road': 'Marienplatz', 'city': 'München', 'postcode': '80331'}}
        elif url.path == '/search':
            body = [{'lat': '47.421', 'lon': '10.9854'}] if query.get('q') == ['Zugspitze'] else []
        if body is None:
            kind, data = 'image/png', TILE
        else:
            data = json.dumps(body).encode()
        self.send_response(200)
        self.send_header('Content-Type', kind)
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass

server = http.server.HTTPServer(('127.0.0.1', 0), Stub)
open(sys.argv[1], 'w').write(str(server.server_port))
server.serve_forever()
EOF
python3 "$work/stub.py" "$work/port" &
stub_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
[ -s "$work/port" ] || { echo "the stub did not start"; exit 1; }
base="http://127.0.0.1:$(cat "$work/port")"

mkdir -p "$work/providers/labels"
for type in street satellite cycle transit night-transit terrain hiking; do
  for layer in "" labels/; do
    printf '{"UrlTemplate":"%s/tiles/%%z/%%x/%%y.png","ImageFormat":"png","QImageFormat":"RGB32","ID":"t-%s","MaximumZoomLevel":19,"MapCopyRight":"t","DataCopyRight":"t"}\n' \
      "$base" "$type" >"$work/providers/$layer$type"
  done
done

# Waits are generous: on the window they are real milliseconds (the log's first fix included).
script='wait 1800
tab 4
wait 1500
tap "Locate"
wait 1000
alert "OK"
edit addressField
type "Zugspitze"
submit
wait 1000
marker 1
wait 300
quit
'
steering='gps 48.137393 11.575448
nearest house="8" street="Marienplatz" city="München" postal="80331"
search 47.421 10.9854
'
# What both engines must agree on.
keep() { grep -E '^@(lookup|alert|marker|map center)|^markerListener' || true; }

headless=$(printf '%s%s' "$steering" "$script" | "$veyrol" --headless --data-dir "$work/h" --clock 10:15:00)
grep -q '^@error' <<<"$headless" && { echo "headless run reported an error:"; grep '^@error' <<<"$headless"; exit 1; }
expected=$(keep <<<"$headless")
grep -q '^@alert title="You are at " message="Latitude: 48.137393, Longitude: 11.575448,\\nAddress: 8 Marienplatz, München, 80331"' \
  <<<"$expected" || { echo "headless: no address alert"; printf '%s\n' "$headless"; exit 1; }

window=$(printf '%s' "$script" | QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software timeout 60 \
  "$veyrol" --script --data-dir "$work/w" --nmea "$here/../qt/data/marienplatz.nmea" --geocoder "$base" \
  --map-providers "$work/providers" 2>"$work/w.err")
if ! diff <(printf '%s\n' "$expected") <(keep <<<"$window") >"$work/diff"; then
  echo "the window differs from the headless engine:"
  cat "$work/diff"
  exit 1
fi
grep -q '^@error' <<<"$window" && { echo "window run reported an error:"; grep '^@error' <<<"$window"; exit 1; }

# The headless engine's stand-ins cannot be steered in the window.
refused=$(printf '%s' "$steering" | QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software timeout 60 \
  "$veyrol" --script --data-dir "$work/r" 2>/dev/null || true)
[ "$(grep -c '^@error' <<<"$refused")" = 3 ] || { echo "the window took a steering command:"; printf '%s\n' "$refused"; exit 1; }
echo "both engines agree on the Map screen's lookups"
