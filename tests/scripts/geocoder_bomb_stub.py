#!/usr/bin/env python3
# A hostile stand-in for a Nominatim server. /reverse answers with a gzip bomb: a valid address
# followed by blanks that inflate to the megabytes given, from a body of about a thousandth of
# that. /search answers with the same text uncompressed, in one go, with no length given. Every
# other path is a 404. Writes the port it listens on to the file given.
#   geocoder_bomb_stub.py PORT_FILE MEGABYTES
import http.server, sys, zlib

ANSWER = b'{"address":{"road":"Bomb Street","city":"Zip"}}'
BLANKS = b' ' * (1 << 20)

def bomb(megabytes):
    z = zlib.compressobj(9, zlib.DEFLATED, 16 + 15)
    parts = [z.compress(ANSWER)]
    for _ in range(megabytes):
        parts.append(z.compress(BLANKS))
    parts.append(z.flush())
    return b''.join(parts)

MEGABYTES = int(sys.argv[2])
BODY = bomb(MEGABYTES)

class Stub(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def do_GET(self):
        path = self.path.split('?', 1)[0]
        if path == '/search':
            self.send_response(200)
            self.send_header('Content-Type', 'application/json')
            self.send_header('Connection', 'close')
            self.end_headers()
            self.close_connection = True
            self.wfile.write(ANSWER)
            for _ in range(MEGABYTES):
                self.wfile.write(BLANKS)
        elif path == '/reverse':
            self.send_response(200)
            self.send_header('Content-Type', 'application/json')
            # Sent whatever the request offered.
            self.send_header('Content-Encoding', 'gzip')
            self.send_header('Content-Length', str(len(BODY)))
            self.end_headers()
            self.wfile.write(BODY)
        else:
            self.send_response(404)
            self.send_header('Content-Length', '0')
            self.end_headers()

    def log_message(self, *args):
        pass

class Server(http.server.ThreadingHTTPServer):
    # A client that hangs up on the bomb is no error here.
    def handle_error(self, request, client_address):
        pass

server = Server(('127.0.0.1', 0), Stub)
open(sys.argv[1], 'w').write(str(server.server_port))
server.serve_forever()
