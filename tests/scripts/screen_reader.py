#!/usr/bin/python3
"""The window as a screen reader reads it, driven by the pointer and keys sent to the X server
(xdotool): a new screen is announced by its title, the switches are named by their labels, the
clock is one text, an alert is a dialog named by its title, described by its message, that
takes the focus as it opens and hands it to the button the keyboard moves to; the fields are named by their labels, with their prompts as
descriptions and what was typed as their text; a row chosen by touch or by key is announced;
Data's arrows say what they do and its blank row is left out. With ORCA_PREFS set, it starts
Orca beside it, which must speak the alert and meet no error reading the tree (its debug log,
with what it would say, is kept in ORCA_LOG). Exits 1 with the reason on a fault."""
import os
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from orca_speech import Orca  # noqa: E402


def fail(why):
    print("screen reader: " + why)
    sys.exit(1)


orca = None


def pump():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)
    # Orca stops while its terminal is full: it is read on every turn.
    if orca:
        orca.read()


# Deadlines in real seconds, long enough for a machine whose every core is busy: a wait that
# holds ends as soon as it holds.
WAIT_SECONDS = 30


def wait_for(find, timeout=WAIT_SECONDS):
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
        if depth < 4:
            yield from descendants(child, depth + 1)


def reads_as(read, want, timeout=WAIT_SECONDS):
    """Until read() answers want (or want(answer) holds: the tree fills in as the screen is built
    and the bridge tells of it), within the timeout; answers the last read either way."""
    last = [[]]

    def look():
        last[0] = read()
        return want(last[0]) if callable(want) else last[0] == want
    wait_for(look, timeout)
    return last[0]


def find_app(name, timeout=60):
    def look():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name:
                return app
        return None
    return wait_for(look, timeout=timeout)


def has(acc, state):
    return acc.getState().contains(state)


def text_of(acc):
    t = acc.queryText()
    return t.getText(0, t.characterCount)


# What a listening reader heard: (event type, role, name) of the object it is about.
heard = []


def on_event(event):
    try:
        heard.append((event.type, event.source.getRole(), event.source.name))
    except Exception:  # the object is already gone
        heard.append((event.type, None, None))


def heard_focus(role, name):
    return any(t.startswith("object:state-changed:focused") and r == role and (n or "").startswith(name)
               for t, r, n in heard)


def xdotool(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True)


def click(acc):
    x, y, w, h = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    xdotool("mousemove", "--sync", x + w // 2, y + h // 2, "click", 1)


def click_on(role, name, starts=False):
    """Finds and clicks in one try, so an object replaced between the two is found anew."""
    if not wait_for(lambda: (lambda acc: acc and (click(acc) or True))(within(role, name, starts=starts))):
        fail("nothing to click: no %r" % name)


def key(*names):
    xdotool("key", "--delay", 50, *names)


app = find_app("Veyrol")
if app is None:
    fail("no application 'Veyrol' on the accessibility bus")
orca = Orca(os.environ["ORCA_PREFS"], os.environ["ORCA_LOG"]) if os.environ.get("ORCA_PREFS") else None
# Orca, a Python program, comes onto the bus well after it says "Screen reader on." on a busy machine.
if orca and not find_app("orca", timeout=120):
    fail("Orca did not come onto the accessibility bus")
window = wait_for(lambda: next(c for c in descendants(app) if c.getRole() == pyatspi.ROLE_FRAME))
if window is None:
    fail("no window (frame) in the application")


def within(role, name=None, root=None, starts=False):
    for c in descendants(root or app):
        if c.getRole() == role and (name is None or c.name == name or (starts and c.name.startswith(name))):
            return c
    return None


def all_of(role, root=None):
    return [c for c in descendants(root or app) if c.getRole() == role]


if not wait_for(lambda: within(pyatspi.ROLE_HEADING, "Veyrol Home")):
    fail("no heading 'Veyrol Home'")
# The keys go to the window: it takes the X focus, as a window manager would give it.
wid = subprocess.run(["xdotool", "search", "--name", "^Veyrol$"], capture_output=True, text=True).stdout.split()
if not wid:
    fail("no X window named Veyrol")
xdotool("windowfocus", "--sync", wid[0])
if not wait_for(lambda: has(window, pyatspi.STATE_ACTIVE)):
    fail("the window did not become active")

pyatspi.Registry.registerEventListener(on_event, "object:state-changed", "object:property-change:accessible-name",
                                       "object:children-changed")
wait_for(lambda: False, timeout=0.5)  # the registry tells the app of the listener on its own time


def tab(name, title=None):
    """Clicks the tab; the new screen's title is announced as the focused heading (title None:
    the screen puts a status of its own there at once)."""
    if orca:
        orca.settle()
    heard.clear()
    click_on(pyatspi.ROLE_PAGE_TAB, name)
    if not wait_for(lambda: has(within(pyatspi.ROLE_PAGE_TAB, name), pyatspi.STATE_SELECTED)):
        fail("a click on the %s tab did not bring its screen" % name)
    if not wait_for(lambda: heard_focus(pyatspi.ROLE_HEADING, title or "")):
        fail("the switch to %s was not announced (heard %s)" % (name, heard[-20:]))
    # The tree may come a moment after the focus event that announced it.
    if title and not wait_for(lambda: within(pyatspi.ROLE_HEADING, title)):
        fail("no heading %r on %s" % (title, name))
    # As a heading: a reader that took it for something else had kept an old object's role.
    if orca and title and not wait_for(lambda: orca.spoke(title + " heading")):
        fail("Orca did not speak the new screen's title %r as a heading (it said: %s)"
             % (title, [l for l in orca.read().splitlines() if "SPEECH OUTPUT" in l][-5:]))


def field(name):
    return wait_for(lambda: within(pyatspi.ROLE_TEXT, name))


def check_field(acc, name, description, text, multiline=False):
    if acc is None:
        fail("no text field named %r (texts: %s)" % (name, [c.name for c in all_of(pyatspi.ROLE_TEXT)]))
    if acc.description != description:
        fail("field %r is described %r, not %r" % (name, acc.description, description))
    if text_of(acc) != text:
        fail("field %r holds %r, not %r" % (name, text_of(acc), text))
    for state in (pyatspi.STATE_EDITABLE, pyatspi.STATE_FOCUSABLE):
        if not has(acc, state):
            fail("field %r is not %s" % (name, pyatspi.stateToString(state)))
    if has(acc, pyatspi.STATE_MULTI_LINE) != multiline:
        fail("field %r multi line: %s" % (name, not multiline))


# Control: the switches by their labels, the clock as one text of the screen's form.
tab("Control", "Veyrol Control")
switches = reads_as(lambda: [c.name for c in all_of(pyatspi.ROLE_CHECK_BOX)], ["R1", "R2", "R3", "R4", "Start"])
if switches != ["R1", "R2", "R3", "R4", "Start"]:
    fail("the switches are named %s" % switches)
clock = reads_as(lambda: [c.name for c in all_of(pyatspi.ROLE_LABEL) if re.search(r"\d\d:", c.name)],
                 lambda c: len(c) == 1 and re.fullmatch(r"\d\d:\d\d:\d\d hrs", c[0]))
if len(clock) != 1 or not re.fullmatch(r"\d\d:\d\d:\d\d hrs", clock[0]):
    fail("the clock reads as %s" % clock)

# An alert: no compose sheet here, so R1 brings "Alert!"; it takes the reader's focus.
heard.clear()
click_on(pyatspi.ROLE_CHECK_BOX, "R1")
alert = wait_for(lambda: within(pyatspi.ROLE_DIALOG, "Alert!"))
if alert is None:
    fail("no dialog named 'Alert!' (dialogs: %s)" % [c.name for c in all_of(pyatspi.ROLE_DIALOG)])
if alert.description != "SMS not supported/setup on this device.":
    fail("the alert is described %r" % alert.description)
buttons = reads_as(lambda: [c.name for c in all_of(pyatspi.ROLE_PUSH_BUTTON, alert)], ["OK"])
if buttons != ["OK"]:
    fail("the alert's push buttons are %s" % buttons)
# The reader is sent to the button that has the keyboard as the alert opens, inside the dialog.
if not wait_for(lambda: heard_focus(pyatspi.ROLE_PUSH_BUTTON, "OK")):
    fail("the alert's opening was not announced on its button (heard %s)" % heard[-20:])
if not wait_for(lambda: has(all_of(pyatspi.ROLE_PUSH_BUTTON, alert)[0], pyatspi.STATE_FOCUSED)):
    fail("the alert's first button is not focused as it opens")
if orca:
    for what in ("Alert!", "SMS not supported/setup on this device.", "OK"):
        if not wait_for(lambda: orca.spoke(what)):
            fail("Orca did not speak %r for the alert (it said: %s)"
                 % (what, [l for l in orca.read().splitlines() if "SPEECH OUTPUT" in l][-10:]))
# Return answers it at once, no Tab first.
key("Return")
if not wait_for(lambda: within(pyatspi.ROLE_DIALOG) is None):
    fail("Return did not answer the alert's first button")

# Settings: a row chosen by touch, then by key, is announced, and the field follows it.
tab("Settings", "Veyrol Settings")
heard.clear()
click_on(pyatspi.ROLE_TABLE_ROW, "iotSimNo", starts=True)
if not wait_for(lambda: heard_focus(pyatspi.ROLE_TABLE_ROW, "iotSimNo")):
    fail("the row touched was not announced (heard %s)" % heard[-20:])
if not wait_for(lambda: has(within(pyatspi.ROLE_TABLE_ROW, "iotSimNo", starts=True), pyatspi.STATE_SELECTED)):
    fail("the row touched is not selected")
# The status line's change is a notification that shows, read out without taking the focus.
status = "Selected for editing : iotSimNo ..."
if not wait_for(lambda: any(t == "object:state-changed:showing" and r == pyatspi.ROLE_NOTIFICATION and n == status
                            for t, r, n in heard)):
    fail("the status %r was not told as a notification (heard %s)" % (status, heard[-20:]))
if not has(within(pyatspi.ROLE_TABLE_ROW, "iotSimNo", starts=True), pyatspi.STATE_FOCUSED):
    fail("the status took the reader's focus from the row")
if orca and not wait_for(lambda: orca.spoke(status)):
    fail("Orca did not speak the status %r (it said: %s)"
         % (status, [l for l in orca.read().splitlines() if "SPEECH OUTPUT" in l][-10:]))
check_field(field("iotSimNo"), "iotSimNo", "", "")
click_on(pyatspi.ROLE_TEXT, "iotSimNo")
if not wait_for(lambda: has(field("iotSimNo"), pyatspi.STATE_FOCUSED)):
    fail("the field touched is not focused")
xdotool("type", "--delay", 30, "5551234")
if not wait_for(lambda: text_of(field("iotSimNo")) == "5551234"):
    fail("the typed number is not the field's text (%r)" % text_of(field("iotSimNo")))
key("Return")
if not wait_for(lambda: not has(field("iotSimNo"), pyatspi.STATE_FOCUSED)):
    fail("the field is still focused after Return")
if not wait_for(lambda: "5551234" in within(pyatspi.ROLE_TABLE_ROW, "iotSimNo", starts=True).name):
    fail("the row does not show the number set")

heard.clear()
for _ in range(40):
    try:
        focused = [c for c in all_of(pyatspi.ROLE_TABLE_ROW) if has(c, pyatspi.STATE_FOCUSED)]
    except Exception:  # a row left the tree while it was read: read again after the next key
        focused = []
    if focused and focused[0].name.startswith("parkingUpdateNo"):
        break
    before = heard[:]
    key("Tab")
    wait_for(lambda: heard != before, timeout=2)
else:
    fail("Tab never reached the parkingUpdateNo row")
heard.clear()
key("space")
if not wait_for(lambda: has(within(pyatspi.ROLE_TABLE_ROW, "parkingUpdateNo", starts=True), pyatspi.STATE_SELECTED)):
    fail("Space on the row did not select it")
if not wait_for(lambda: heard_focus(pyatspi.ROLE_TABLE_ROW, "parkingUpdateNo")):
    fail("the row chosen by key was not announced (heard %s)" % heard[-20:])
if field("parkingUpdateNo") is None:
    fail("the field is not named by the row chosen by key")

# Data: the arrows by what they do, no blank row, the fields with their prompts as descriptions.
tab("Data", "Veyrol Data")
arrows = ("Move the editing panel down", "Move the editing panel up", "Save")
# The editing panel comes once the screen is fully on display.
wait_for(lambda: all(within(pyatspi.ROLE_PUSH_BUTTON, name) for name in arrows))
names = [c.name for c in all_of(pyatspi.ROLE_PUSH_BUTTON)]
for name in arrows:
    if name not in names:
        fail("no push button %r on Data (%s)" % (name, names))
rows = reads_as(lambda: [c.name for c in all_of(pyatspi.ROLE_TABLE_ROW)], ["sample Key : Sample Value"])
if rows != ["sample Key : Sample Value"]:
    fail("the Data rows read as %s" % rows)
check_field(field("Add Key : "), "Add Key : ", "Type here...", "")
check_field(field("Value"), "Value", "Select row to Edit Value for existing Key...", "", multiline=True)

# About: the effect button pressed by key changes its label and shows the paragraph; the change is
# a notification, read out while the reader's focus stays on the button.
tab("About", "About Veyrol")


def effect_button():
    return next((c for c in all_of(pyatspi.ROLE_TOGGLE_BUTTON) + all_of(pyatspi.ROLE_PUSH_BUTTON)
                 if "veyrol.example" in c.name), None)


for _ in range(40):
    button = wait_for(effect_button)
    try:
        if button and has(button, pyatspi.STATE_FOCUSED):
            break
    except Exception:  # replaced while it was read: read again after the next key
        pass
    before = heard[:]
    key("Tab")
    wait_for(lambda: heard != before, timeout=2)
else:
    fail("Tab never reached About's effect button")
heard.clear()
key("space")
told = "\u00a9 2026 veyrol.example Veyrol Version "


def about_told():
    return any(t == "object:state-changed:showing" and r == pyatspi.ROLE_NOTIFICATION and (n or "").startswith(told)
               for t, r, n in heard)


if not wait_for(about_told):
    fail("the About label change was not told as a notification (heard %s)" % heard[-20:])
if not wait_for(lambda: has(effect_button(), pyatspi.STATE_FOCUSED) and has(effect_button(), pyatspi.STATE_PRESSED)):
    fail("the effect button lost the reader's focus, or is not pressed, after the label change")
if orca and not wait_for(lambda: orca.spoke("notification " + told) and orca.spoke("acts on your behalf")):
    fail("Orca did not speak the About label change (it said: %s)"
         % [l for l in orca.read().splitlines() if "SPEECH OUTPUT" in l][-10:])

# Map: the address field by its label.
tab("Map")
check_field(field("Address"), "Address", "Address", "")
late = []
if orca:
    orca.stop()
    faults, late = orca.errors()
    if faults:
        fail("Orca met errors reading the tree: %s" % faults)
print("screen reader: screens announced, switches, clock, alert, fields, rows and arrows as the owner sees them"
      + (", Orca spoke the alert and the titles (%d late reads of objects already gone)" % len(late) if orca else ""))
