#!/usr/bin/env python3
"""A pointer of the test's own, pressed through the compositor: a Wayland client that speaks the
wire protocol itself (no binding is packaged) and drives zwlr_virtual_pointer_v1.

Usage: virtual_pointer.py WIDTHxHEIGHT (the output's size in pixels, as grim shoots it).
Started before the app, so the compositor's seat (made for the first input device) is there when
the app connects. Reads lines from stdin and answers each on stdout once the compositor has
handled it (a display sync):
  click X Y     move to output pixel X,Y, press and release the left button
  move X Y      move there only (the cursor is drawn in screenshots: out of the way)
  quit
It prints "ready" once the pointer exists, and "error: ..." before ending with status 1.
"""
import os
import socket
import struct
import sys

BTN_LEFT = 0x110


class Wayland:
    def __init__(self):
        runtime = os.environ["XDG_RUNTIME_DIR"]
        name = os.environ.get("WAYLAND_DISPLAY", "wayland-0")
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(name if name.startswith("/") else os.path.join(runtime, name))
        self.next_id = 2  # 1 is wl_display
        self.buffer = b""
        self.globals = {}  # interface -> (name, version)
        self.registry = self.new_id()
        self.send(1, 1, struct.pack("<I", self.registry))  # wl_display.get_registry
        self.roundtrip()

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def send(self, obj, opcode, args=b""):
        self.sock.sendall(struct.pack("<II", obj, ((8 + len(args)) << 16) | opcode) + args)

    @staticmethod
    def string(text):
        data = text.encode() + b"\0"
        return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)

    def read_event(self):
        while len(self.buffer) < 8 or len(self.buffer) < (struct.unpack_from("<I", self.buffer, 4)[0] >> 16):
            chunk = self.sock.recv(65536)
            if not chunk:
                raise RuntimeError("the compositor closed the connection")
            self.buffer += chunk
        obj, word = struct.unpack_from("<II", self.buffer)
        size = word >> 16
        body, self.buffer = self.buffer[8:size], self.buffer[size:]
        return obj, word & 0xFFFF, body

    def roundtrip(self):
        callback = self.new_id()
        self.send(1, 0, struct.pack("<I", callback))  # wl_display.sync
        while True:
            obj, opcode, body = self.read_event()
            if obj == callback and opcode == 0:
                return
            if obj == 1 and opcode == 0:  # wl_display.error
                _, code = struct.unpack_from("<II", body)
                length = struct.unpack_from("<I", body, 8)[0]
                raise RuntimeError("protocol error %d: %s" % (code, body[12:12 + length - 1].decode()))
            if obj == self.registry and opcode == 0:  # wl_registry.global
                name, length = struct.unpack_from("<II", body)
                interface = body[8:8 + length - 1].decode()
                version = struct.unpack_from("<I", body, 8 + length + (-length % 4))[0]
                self.globals.setdefault(interface, (name, version))

    def bind(self, interface, version):
        if interface not in self.globals:
            raise RuntimeError("the compositor offers no " + interface)
        name, offered = self.globals[interface]
        obj = self.new_id()
        args = struct.pack("<I", name) + self.string(interface) + struct.pack("<II", min(version, offered), obj)
        self.send(self.registry, 0, args)
        return obj


def main():
    width, height = (int(n) for n in sys.argv[1].split("x"))
    try:
        wl = Wayland()
        manager = wl.bind("zwlr_virtual_pointer_manager_v1", 1)
        pointer = wl.new_id()
        wl.send(manager, 0, struct.pack("<II", 0, pointer))  # create_virtual_pointer(seat: none)
        wl.roundtrip()
    except (OSError, RuntimeError, KeyError) as e:
        print("error: %s" % e, flush=True)
        return 1
    print("ready", flush=True)
    time = 1
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "quit":
            break
        if words[0] not in ("click", "move") or len(words) != 3:
            print("error: unknown line %r" % line.strip(), flush=True)
            return 1
        x, y = int(words[1]), int(words[2])
        try:
            # motion_absolute over the whole output (one output here), then press and release,
            # each in its own frame, as a real mouse sends them.
            wl.send(pointer, 1, struct.pack("<IIIII", time, x, y, width, height))
            wl.send(pointer, 4)
            wl.roundtrip()
            if words[0] == "move":
                time += 100
                print("moved %d %d" % (x, y), flush=True)
                continue
            wl.send(pointer, 2, struct.pack("<III", time + 1, BTN_LEFT, 1))
            wl.send(pointer, 4)
            wl.roundtrip()
            wl.send(pointer, 2, struct.pack("<III", time + 60, BTN_LEFT, 0))
            wl.send(pointer, 4)
            wl.roundtrip()
        except (OSError, RuntimeError) as e:
            print("error: %s" % e, flush=True)
            return 1
        time += 100
        print("clicked %d %d" % (x, y), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
