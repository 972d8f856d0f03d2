#!/usr/bin/env python3
# A loopback tile server for the map's memory script: serves provider definitions under /repo/
# (labels under /repo/labels/) pointing at its own /tiles/, and tiles of one kind:
#   ordinary  a 256-pixel PNG of noise (about 190 KB, as a busy map tile)
#   bomb      a 1.2 MB PNG that decodes to 20 000 x 20 000 pixels
#   huge      a 100 MB answer that starts as a 256-pixel PNG
# Writes the port it listens on to the file given, and to the served file (when one is given)
# a line for each tile answer that has ended: sent whole, or cut off by the app.
import http.server, json, random, struct, sys, zlib

port_file, kind = sys.argv[1], sys.argv[2]
served_file = sys.argv[3] if len(sys.argv) > 3 else None

def chunk(t, d):
    return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)

def png(width, height, rows):
    z = zlib.compressobj(9)
    data = b''.join(z.compress(r) for r in rows) + z.flush()
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', data) + chunk(b'IEND', b''))

if kind == 'ordinary':
    rnd = random.Random(7)
    TILE = png(256, 256, (b'\0' + bytes(rnd.getrandbits(8) for _ in range(768)) for _ in range(256)))
elif kind == 'bomb':
    row = b'\0' + b'\xf0' * 60000
    TILE = png(20000, 20000, (row for _ in range(20000)))
elif kind == 'huge':
    TILE = None
    HEAD = png(256, 256, (b'\0' + b'\x80' * 768 for _ in range(256)))
    SIZE = 100 * 1024 * 1024
else:
    sys.exit('unknown kind ' + kind)

class Stub(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def do_GET(self):
        if self.path.startswith('/repo/'):
            name = self.path.rsplit('/', 1)[1]
            body = json.dumps({'UrlTemplate': 'http://127.0.0.1:%d/tiles/%s/%%z/%%x/%%y.png' % (self.server.server_port, name),
                               'ImageFormat': 'png', 'QImageFormat': 'Indexed8', 'ID': 'bomb-' + name,
                               'MaximumZoomLevel': 19, 'MapCopyRight': 'test', 'DataCopyRight': 'test'}).encode()
            return self.answer('application/json', [body], len(body))
        ended = 'cut'
        try:
            if TILE is not None:
                self.answer('image/png', [TILE], len(TILE))
            else:
                block = b'\0' * (1 << 20)
                parts = [HEAD] + [block] * ((SIZE - len(HEAD)) // len(block))
                self.answer('image/png', parts, sum(len(p) for p in parts))
            ended = 'sent'
        finally:
            if served_file:
                with open(served_file, 'a') as log:
                    log.write('%s %s\n' % (ended, self.path))

    def answer(self, kind, parts, length):
        self.send_response(200)
        self.send_header('Content-Type', kind)
        self.send_header('Content-Length', str(length))
        self.end_headers()
        for p in parts:
            self.wfile.write(p)

    def log_message(self, *args):
        pass

class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    def handle_error(self, request, client_address):
        pass  # the app drops answers it does not want

server = Server(('127.0.0.1', 0), Stub)
open(port_file, 'w').write(str(server.server_port))
server.serve_forever()
