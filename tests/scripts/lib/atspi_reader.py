"""What the window tests that read the app over AT-SPI share: waiting for a condition with a
deadline (events delivered meanwhile), walking the tree, finding the app, and real X input
through xdotool. Every D-Bus call to the app has a deadline too (set_deadline), so an app that
stops answering fails the test rather than hanging it."""
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
import pyatspi  # noqa: E402


def fail(why):
    print(why)
    sys.exit(1)


def set_deadline(seconds):
    """Each call to the app answers within seconds, or raises."""
    Atspi.set_timeout(int(seconds * 1000), int(seconds * 1000))


def pump():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(find, timeout=10):
    """The first truthy answer of find() within the timeout, else None; events are delivered
    while it waits, and a read that fails while the tree is rebuilt counts as not yet."""
    end = time.time() + timeout
    while time.time() < end:
        pump()
        try:
            found = find()
        except Exception:
            found = None
        if found:
            return found
        time.sleep(0.05)
    return None


def descendants(acc, depth=0):
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is None:
            continue
        yield child
        if depth < 5:
            yield from descendants(child, depth + 1)


def find_app(name, timeout=15):
    def look():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name:
                return app
        return None
    return wait_for(look, timeout=timeout)


def within(root, role, name=None, starts=False):
    for c in descendants(root):
        if c.getRole() == role and (name is None or c.name == name or (starts and c.name.startswith(name))):
            return c
    return None


def has(acc, state):
    return acc.getState().contains(state)


def xdotool(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True)


def click(acc):
    x, y, w, h = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    xdotool("mousemove", "--sync", x + w // 2, y + h // 2, "click", 1)


def key(*names):
    xdotool("key", "--delay", 50, *names)


def focus_window(app, title="^Veyrol$"):
    """Gives the app's window the X focus, as a window manager would, and answers its frame."""
    window = wait_for(lambda: next(c for c in descendants(app) if c.getRole() == pyatspi.ROLE_FRAME))
    if window is None:
        fail("no window (frame) in the application")
    wid = subprocess.run(["xdotool", "search", "--name", title], capture_output=True, text=True).stdout.split()
    if not wid:
        fail("no X window named " + title)
    xdotool("windowfocus", "--sync", wid[0])
    if not wait_for(lambda: has(window, pyatspi.STATE_ACTIVE)):
        fail("the window did not become active")
    return window
