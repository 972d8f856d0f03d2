#!/usr/bin/env python3
# A loopback stand-in for a Nominatim server and a tile server, for the map's script test and
# the README's Map screenshot: /reverse answers one Munich address, /search knows two places,
# and every other path is a plain test tile. Writes the port it listens on to the file given; a
# second argument names a JSON file whose address object /reverse answers instead.
import http.server, json, struct, sys, urllib.parse, zlib

# Light squares with a darker edge, so the tiles' seams show where each one lies.
def tile():
    edge, fill = bytes([200, 196, 186]), bytes([240, 236, 226])
    rows = []
    for y in range(256):
        if y == 0:
            rows.append(b'\x00' + edge * 256)
        else:
            rows.append(b'\x00' + edge + fill * 255)
    raw = b''.join(rows)
    chunk = lambda t, d: struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 256, 256, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))

TILE = tile()
REVERSE = {'house_number': '8', 'road': 'Marienplatz', 'city': 'München', 'postcode': '80331'}
if len(sys.argv) > 2:
    REVERSE = json.load(open(sys.argv[2]))

class Stub(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        query = urllib.parse.parse_qs(url.query)
        kind, body = 'application/json', None
        if url.path == '/reverse':
            body = {'address': REVERSE}
        elif url.path == '/search':
            places = {'Zugspitze': ('47.421', '10.9854'), 'Marienplatz, München': ('48.137393', '11.575448')}
            hit = places.get(query.get('q', [''])[0])
            body = [{'lat': hit[0], 'lon': hit[1]}] if hit else []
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

# One thread a connection: a lookup never waits behind the map's tile connections.
class Server(http.server.ThreadingHTTPServer):
    # The map drops tile requests it no longer needs; that is no error here.
    def handle_error(self, request, client_address):
        pass

server = Server(('127.0.0.1', 0), Stub)
open(sys.argv[1], 'w').write(str(server.server_port))
server.serve_forever()
