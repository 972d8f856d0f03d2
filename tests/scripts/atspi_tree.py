#!/usr/bin/python3
"""What a screen reader sees of the Veyrol window over AT-SPI: the six tabs as page tabs (Home
selected) with frames inside the window, the title as a heading; the press action on "Control"
brings the Control screen, whose title then shows, and a listening reader hears of it (children
added and removed, a text that changes) without reading the tree again. Exits 1 with the reason
on a fault."""
import sys
import time

import pyatspi
from gi.repository import GLib


def fail(why):
    print("atspi: " + why)
    sys.exit(1)


def find_app(name, timeout=10):
    end = time.time() + timeout
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name:
                return app
        time.sleep(0.1)
    fail("no application %r on the accessibility bus" % name)


def descendants(acc, depth=0):
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is None:
            continue
        yield child
        if depth < 4:
            yield from descendants(child, depth + 1)


def extents(acc):
    return tuple(acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS))


def inside(inner, outer):
    x, y, w, h = inner
    ox, oy, ow, oh = outer
    return w > 0 and h > 0 and x >= ox and y >= oy and x + w <= ox + ow and y + h <= oy + oh


# What a listening reader heard: (event type, the name of the object it is about).
heard = []


def on_event(event):
    try:
        about = event.any_data if event.type.startswith("object:children-changed") else event.source
        heard.append((event.type, about.name if about is not None else None))
    except Exception:  # the object is already gone
        heard.append((event.type, None))


def pump():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(find, timeout=5):
    """The first truthy answer of find() within the timeout, else None. The tree is read anew while
    a screen fades, so an object seen once may be gone at the next read: callers act on what this
    returns, never on a second read, and a read that fails mid-rebuild counts as not yet. Events
    are delivered while it waits."""
    end = time.time() + timeout
    while time.time() < end:
        pump()
        try:
            found = find()
        except Exception:  # an accessible that went away while it was read
            found = None
        if found:
            return found
        time.sleep(0.05)
    return None


def heard_of(kind, name):
    return any(t.startswith(kind) and n == name for t, n in heard)


app = find_app("Veyrol")
frames = [c for c in descendants(app) if c.getRole() == pyatspi.ROLE_FRAME]
if not frames:
    fail("no window (frame) in the application")
window = frames[0]
if window.name != "Veyrol":
    fail("the window is named %r" % window.name)
window_box = extents(window)

names = ["Home", "Control", "Settings", "Map", "Data", "About"]


def tabs():
    return {c.name: c for c in descendants(window) if c.getRole() == pyatspi.ROLE_PAGE_TAB}


def press(acc):
    act = acc.queryAction()
    for i in range(act.nActions):
        if act.getName(i).lower() == "press":
            act.doAction(i)
            return
    fail("%r has no press action" % acc.name)


def press_found(find, what):
    """Finds and presses in one try, so an object replaced between the find and the press is found
    anew rather than pressed stale."""
    if not wait_for(lambda: (lambda acc: acc and (press(acc) or True))(find())):
        fail("no " + what)


def named(role, name):
    return [c for c in descendants(window) if c.getRole() == role and c.name == name]


def headings():
    return [c.name for c in descendants(window) if c.getRole() == pyatspi.ROLE_HEADING]


# The splash comes first; Home follows it.
if not wait_for(lambda: "Veyrol Home" in headings(), timeout=10):
    fail("no heading 'Veyrol Home' (headings: %s)" % headings())


def home_fault():
    """What is wrong with the tabs and buttons of Home as read now, or None."""
    found = tabs()
    for n, name in enumerate(names):
        tab = found.get(name)
        if tab is None:
            return "no page tab %r (found %s)" % (name, sorted(found))
        selected = tab.getState().contains(pyatspi.STATE_SELECTED)
        if selected != (n == 0):
            return "tab %r selected=%s" % (name, selected)
        if not inside(extents(tab), window_box):
            return "tab %r at %s, outside the window %s" % (name, extents(tab), window_box)
    # The tabs in one page tab list, so a reader says "1 of 6".
    parents = {found[name].parent.getRole() for name in names}
    if parents != {pyatspi.ROLE_PAGE_TAB_LIST} or found["Home"].parent.childCount != 6:
        return "the tabs are not the six of one page tab list (parents %s)" % parents
    if not any(c.getRole() == pyatspi.ROLE_PUSH_BUTTON for c in descendants(window)):
        return "no push buttons on Home"
    return None


# Read until Home is whole: the tree may still be rebuilt as the splash fades out.
last = ["never read"]
if not wait_for(lambda: last.__setitem__(0, home_fault()) or last[0] is None):
    fail(last[0])

# As a screen reader listens: Qt 5.15's bridge sends a child's removal only to a listener of
# state changes too, which every reader is.
pyatspi.Registry.registerEventListener(on_event, "object:children-changed", "object:state-changed",
                                       "object:property-change:accessible-name")
# The registry tells the app of the listener on its own time; a moment for it to arrive.
wait_for(lambda: False, timeout=0.5)
press_found(lambda: tabs().get("Control"), "Control tab on Home")
# Heard as it happens, before the tree is read again: the new screen's objects added, the old
# one's removed (a removed object is gone, so only its removal is heard, not its name).
if not wait_for(lambda: heard_of("object:children-changed:add", "Veyrol Control"), timeout=3):
    fail("a listening reader did not hear the Control title come (heard %s)" % heard)
if not wait_for(lambda: any(t.startswith("object:children-changed:remove") for t, _ in heard), timeout=3):
    fail("a listening reader did not hear Home's objects go (heard %s)" % heard)
# The screen's clock moves on every second: heard as a new name.
if not wait_for(lambda: any(t == "object:property-change:accessible-name" for t, _ in heard), timeout=3):
    fail("a listening reader did not hear the clock's text change (heard %s)" % heard)

if not wait_for(lambda: "Veyrol Control" in headings()):
    fail("the press on Control did not bring its screen (headings: %s)" % headings())
if not wait_for(lambda: (lambda t: t and t.getState().contains(pyatspi.STATE_SELECTED))(tabs().get("Control"))):
    fail("the Control tab is not marked selected")
# The level selector's segments: radio buttons in a group named for what they choose.
levels = wait_for(lambda: next((c for c in descendants(window) if c.getRole() == pyatspi.ROLE_RADIO_BUTTON), None))
# (Qt 5.15 hands a grouping to AT-SPI as a panel.)
if levels is None or levels.parent.getRole() not in (pyatspi.ROLE_GROUPING, pyatspi.ROLE_PANEL) \
        or levels.parent.name != "Parking level":
    fail("the level segments are not in a grouping named 'Parking level' (%s)"
         % (levels and (levels.parent.getRoleName(), levels.parent.name),))
if levels.parent.childCount != 9:
    fail("the level grouping holds %d segments" % levels.parent.childCount)
# About's effect button says whether the effect is on: pressed once pressed, not before.
press_found(lambda: tabs().get("About"), "About tab on Control")


def effect_button():
    return next((c for c in descendants(window) if "veyrol.example" in c.name
                 if c.getRole() in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON)), None)


if not wait_for(lambda: effect_button() and not effect_button().getState().contains(pyatspi.STATE_PRESSED)):
    fail("no About effect button, not pressed (%s)" % [(c.getRoleName(), c.name) for c in descendants(window)][:40])
press(effect_button())
if not wait_for(lambda: effect_button().getState().contains(pyatspi.STATE_PRESSED)):
    fail("the effect button is not pressed once the effect shows (%s)" % effect_button().getState().getStates())
# The Quick Controls items beside the painted stage: the Settings field and an alert.
press_found(lambda: tabs().get("Settings"), "Settings tab after About")
press_found(lambda: next((c for c in descendants(window) if c.name == "iotSimNo"), None), "iotSimNo row on Settings")
editable = (pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT)
if not wait_for(lambda: any(c.getRole() in editable for c in descendants(window))):
    fail("the Settings field is not in the tree (roles: %s)" % sorted({c.getRoleName() for c in descendants(window)}))
press_found(lambda: tabs().get("Home"), "Home tab on Settings")
press_found(lambda: next(iter(named(pyatspi.ROLE_PUSH_BUTTON, "Control Info")), None), "'Control Info' button on Home")
if not wait_for(lambda: any(c.getRole() == pyatspi.ROLE_DIALOG for c in descendants(app))):
    fail("the alert is not in the tree (roles: %s)" % sorted({c.getRoleName() for c in descendants(app)}))
print("atspi: tabs, title, buttons, switches, segments, rows, the field, an alert and the press action")
