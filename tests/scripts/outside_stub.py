#!/usr/bin/env python3
# Stands in for the outside world in a network namespace of a test's own: a DNS server on
# 127.0.0.1:53 that writes every name asked for to a log and answers that it knows none, and an
# HTTP server that answers 404 to everything and writes every path asked for. Writes the HTTP
# port to the file given once both listen.
import http.server, socket, sys, threading

port_file, names_log, paths_log = sys.argv[1:4]

def serve_dns():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(('127.0.0.1', 53))
    ready.set()
    while True:
        query, peer = s.recvfrom(4096)
        if len(query) < 12:
            continue
        labels, i = [], 12
        while i < len(query) and query[i] != 0:
            n = query[i]
            labels.append(query[i + 1:i + 1 + n].decode('ascii', 'replace'))
            i += 1 + n
        qtype = int.from_bytes(query[i + 1:i + 3], 'big') if i + 3 <= len(query) else 0
        with open(names_log, 'a') as log:
            log.write('%s type=%d\n' % ('.'.join(labels), qtype))
        # The question back with NXDOMAIN: a name nobody knows.
        flags = bytes([0x81 | (query[2] & 0x01), 0x83])
        s.sendto(query[:2] + flags + query[4:6] + b'\0\0\0\0\0\0' + query[12:i + 5], peer)

class NotFound(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(paths_log, 'a') as log:
            log.write(self.path + '\n')
        self.send_response(404)
        self.send_header('Content-Length', '0')
        self.end_headers()

    def log_message(self, *args):
        pass

ready = threading.Event()
threading.Thread(target=serve_dns, daemon=True).start()
ready.wait()
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), NotFound)
open(port_file, 'w').write(str(server.server_port))
server.serve_forever()
