#!/usr/bin/python3
"""Watches points of an X11 window and prints each change of their colour as it is seen.

    x11-watch-pixels.py WINDOW_ID|root SECONDS NAME=X,Y [NAME=X,Y ...]

Reads the points (window pixels) over and over for SECONDS of real time, from the X server's own
copy of the window (XGetImage), and prints one line per change: the wall-clock time in
nanoseconds (as `date +%s%N` gives it), the point's name and its colour as RRGGBB. The first line
of each point is its colour when watching began. Ends early when the window goes. On the root
window it sees the screen as shown, before a window is there and after it went."""
import ctypes
import sys
import time

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                          ctypes.c_ulong, ctypes.c_int]
x11.XGetPixel.restype = ctypes.c_ulong
x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
x11.XDestroyImage.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
x11.XSetErrorHandler.argtypes = [ERROR_HANDLER]
ALL_PLANES = 0xFFFFFFFF
Z_PIXMAP = 2

gone = False


@ERROR_HANDLER
def on_error(_display, _event):
    global gone
    gone = True  # the window was destroyed (BadMatch/BadWindow on the next read)
    return 0


def main():
    window = None if sys.argv[1] == "root" else int(sys.argv[1], 0)
    seconds = float(sys.argv[2])
    points = []
    for arg in sys.argv[3:]:
        name, xy = arg.split("=", 1)
        x, y = (int(v) for v in xy.split(","))
        points.append((name, x, y))
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("x11-watch-pixels: cannot open the display")
    x11.XSetErrorHandler(on_error)
    if window is None:
        window = x11.XDefaultRootWindow(display)
    last = {}
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and not gone:
        for name, x, y in points:
            image = x11.XGetImage(display, window, x, y, 1, 1, ALL_PLANES, Z_PIXMAP)
            if not image:
                continue
            colour = x11.XGetPixel(image, 0, 0) & 0xFFFFFF
            x11.XDestroyImage(image)
            if last.get(name) != colour:
                last[name] = colour
                print(f"{time.time_ns()} {name} {colour:06x}", flush=True)
    x11.XCloseDisplay(display)


main()
