#!/usr/bin/python3
"""The app by keyboard alone, as a screen reader follows it over AT-SPI: real X keys (xdotool),
each after an idle pause. A group (the level selector, the tab bar) is one Tab stop; after
More.. the focus is on Less.., after a screen change and after a Map search it is still on an
object of the screen, and the next Tab goes on from there. With ORCA_PREFS set, Orca runs beside
it and must speak what each task needs a blind owner to hear (its debug log kept in ORCA_LOG).
Exits 1 with the reason on a fault."""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from atspi_reader import (click, descendants, fail, find_app, focus_window, has, set_deadline,  # noqa: E402
                          wait_for, within, xdotool)
from orca_speech import Orca  # noqa: E402
import pyatspi  # noqa: E402

set_deadline(10)
app = find_app("Veyrol")
if app is None:
    fail("keyboard: no application 'Veyrol' on the accessibility bus")
if not wait_for(lambda: within(app, pyatspi.ROLE_HEADING, "Veyrol Home"), timeout=15):
    fail("keyboard: no heading 'Veyrol Home'")
window = focus_window(app)
heard = []
orca = Orca(os.environ["ORCA_PREFS"], os.environ["ORCA_LOG"]) if os.environ.get("ORCA_PREFS") else None


def reading(find):
    """find, with Orca's log read on every look: Orca stops while its terminal is full."""
    def look():
        if orca:
            orca.read()
        return find()
    return look


def on_bus(name):
    desktop = pyatspi.Registry.getDesktop(0)
    return any(a is not None and a.name == name for a in (desktop.getChildAtIndex(i) for i in range(desktop.childCount)))


# Orca, a Python program, comes onto the bus well after it starts on a busy machine.
if orca and not wait_for(reading(lambda: on_bus("orca")), timeout=120):
    fail("keyboard: Orca did not come onto the accessibility bus")


heard_up_to = 0  # the utterances a check has already gone past


# Orca 48 says "button" where Orca 43 says "push button".
ROLE_WORDS = {"push button": ("push button", "button")}


def said(*parts):
    """Orca spoke the parts, in this order, since the last check (within the deadline): its
    utterances come one by one (the group, the name, the role and state). Nothing to check
    without Orca."""
    global heard_up_to
    if not orca:
        return

    def spoken():
        utterances = orca.speech(100000)[heard_up_to:]
        text, at = " ".join(utterances), 0
        for p in parts:
            found = [(i, w) for w in ROLE_WORDS.get(p, (p,)) for i in [text.find(w, at)] if i >= 0]
            if not found:
                return None
            i, w = min(found)
            at = i + len(w)
        return len(utterances)
    got = wait_for(reading(spoken), timeout=30)
    if not got:
        fail("keyboard: Orca did not speak %s (it said: %s)" % (" then ".join(repr(p) for p in parts), orca.speech()))
    heard_up_to += got


def on_event(event):
    try:
        if event.detail1:
            heard.append((event.source.getRole(), event.source.name))
    except Exception:
        pass


pyatspi.Registry.registerEventListener(on_event, "object:state-changed:focused")
wait_for(lambda: False, timeout=0.5)  # the registry tells the app of the listener on its own time


def focused():
    """(role, name) of the object of the window the reader has as focused, or None."""
    for c in descendants(window):
        if has(c, pyatspi.STATE_FOCUSED) and has(c, pyatspi.STATE_SHOWING):
            return (c.getRole(), c.name)
    return None


def press(name, then, what):
    """After an idle pause, the key; then(focused()) must come to hold."""
    wait_for(reading(lambda: False), timeout=0.4)
    xdotool("key", name)
    got = wait_for(reading(lambda: (lambda f: f if f and then(f) else None)(focused())), timeout=10)
    if got is None:
        fail("keyboard: after %s, %s (the focus is on %s)" % (name, what, focused()))
    return got


def on(role, name=None, starts=False):
    return lambda f: f[0] == role and (name is None or f[1] == name or (starts and f[1].startswith(name)))


# Control, reached by a click (which puts the focus away); the first Tab goes to the level
# selector, on the level chosen, and the next one past all its segments to R1.
click(wait_for(lambda: within(window, pyatspi.ROLE_PAGE_TAB, "Control")))
if not wait_for(lambda: within(window, pyatspi.ROLE_HEADING, "Veyrol Control", starts=True) or
                within(window, pyatspi.ROLE_HEADING, "    Veyrol Control", starts=True)):
    fail("keyboard: no Control screen")
chosen = wait_for(lambda: next((c.name for c in descendants(window)
                                if c.getRole() == pyatspi.ROLE_RADIO_BUTTON and has(c, pyatspi.STATE_CHECKED)), None))
said("Veyrol Control", "heading")
press("Tab", on(pyatspi.ROLE_RADIO_BUTTON, chosen), "the level selector is not the first stop, on %r" % chosen)
said(chosen, "radio button")
level = press("Right", on(pyatspi.ROLE_RADIO_BUTTON), "Right left the selector")[1]
said(level)
press("Tab", on(pyatspi.ROLE_CHECK_BOX, "R1"), "Tab did not leave the level selector for R1 in one stop")
said("R1", "check box")
for _ in range(5):
    if focused() and focused()[1] == "More..":
        break
    press("Tab", lambda f: True, "Tab lost the focus")
if focused() != (pyatspi.ROLE_PUSH_BUTTON, "More.."):
    fail("keyboard: Tab never reached More.. (%s)" % (focused(),))
heard.clear()
press("space", on(pyatspi.ROLE_PUSH_BUTTON, "Less.."), "More.. did not leave the focus on Less..")
if not wait_for(lambda: (pyatspi.ROLE_PUSH_BUTTON, "Less..") in heard, timeout=5):
    fail("keyboard: the reader was not told the focus is on Less.. (heard %s)" % heard)
said("Less..", "push button")
# The explanations scroll by the keys: End brings the last one into view (the first leaves the
# tree as it leaves the screen), Home the first again; the focus stays on Less...


def label(part):
    return within(window, pyatspi.ROLE_LABEL, part, starts=True)


if not wait_for(lambda: label("Lvl -2 .. Lvl 6")):
    fail("keyboard: the first explanation does not show after More..")
press("End", on(pyatspi.ROLE_PUSH_BUTTON, "Less.."), "End took the focus from Less..")
if not wait_for(lambda: label("Lvl -2 .. Lvl 6") is None and any(
        c.getRole() == pyatspi.ROLE_LABEL and "Button to send Starting SMS" in c.name for c in descendants(window))):
    fail("keyboard: End did not scroll the explanations to their end")
press("Home", on(pyatspi.ROLE_PUSH_BUTTON, "Less.."), "Home took the focus from Less..")
if not wait_for(lambda: label("Lvl -2 .. Lvl 6")):
    fail("keyboard: Home did not scroll the explanations back")
press("space", on(pyatspi.ROLE_PUSH_BUTTON, "More.."), "Less.. did not leave the focus on More..")

# The tab bar is one stop, on the tab chosen; Right and Space change the screen, and the focus
# stays on the tab bar.
press("Tab", on(pyatspi.ROLE_PAGE_TAB, "Control"), "Tab from More.. did not reach the tab bar on Control")
said("Control", "page tab")
press("Right", on(pyatspi.ROLE_PAGE_TAB, "Settings"), "Right did not move to Settings")
said("Settings", "page tab")
press("space", lambda f: within(window, pyatspi.ROLE_HEADING, "Veyrol Settings") is not None and f is not None,
      "the Settings screen came with no focus")
said("Veyrol Settings", "heading")
press("Right", on(pyatspi.ROLE_PAGE_TAB, "Map"), "Right on the new screen did not go on from the Settings tab")
press("space", lambda f: within(window, pyatspi.ROLE_TEXT, "Address") is not None and f is not None,
      "the Map screen came with no focus")

# A Map search: Tab into the address field, type, Return; the focus stays on the field and the
# next Tab goes on from it.
press("Tab", on(pyatspi.ROLE_TEXT, "Address"), "Tab did not reach the Address field first")
said("Address", "text")
xdotool("type", "--delay", 60, "Zugspitze")
# No geocoder answers here: an alert says so, its button focused; answered, the focus is back.
got = press("Return", lambda f: on(pyatspi.ROLE_TEXT, "Address")(f) or within(app, pyatspi.ROLE_DIALOG) is not None,
            "the focus left the field after the search")
if got[0] == pyatspi.ROLE_PUSH_BUTTON:
    press("Return", on(pyatspi.ROLE_TEXT, "Address"), "the focus did not come back to the field from the alert")
press("Tab", on(pyatspi.ROLE_PUSH_BUTTON, "Refresh"), "Tab after the search did not go on from the field")
said("Refresh", "push button")

# Data's rows beyond the first screenful: Down, Page Down, End and Home step through all 201,
# each scrolled into view as the focus reaches it.
click(wait_for(lambda: within(window, pyatspi.ROLE_PAGE_TAB, "Data")))
if not wait_for(lambda: within(window, pyatspi.ROLE_TABLE_ROW, "key001", starts=True), timeout=15):
    fail("keyboard: Data shows no rows")
press("Tab", on(pyatspi.ROLE_TABLE_ROW, "key001", starts=True), "Tab did not reach Data's first row")
said("key001 : value 1")
press("Down", on(pyatspi.ROLE_TABLE_ROW, "key002", starts=True), "Down did not move to the next row")
got = press("Next", lambda f: f[0] == pyatspi.ROLE_TABLE_ROW and f[1] > "key004", "Page Down did not move a page on")
press("End", on(pyatspi.ROLE_TABLE_ROW, "sample Key", starts=True), "End did not reach the last row")
row = within(window, pyatspi.ROLE_TABLE_ROW, "sample Key", starts=True)
x, y, w, h = row.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
wx, wy, ww, wh = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
if not (h > 0 and wy <= y and y + h <= wy + wh):
    fail("keyboard: the last row is not scrolled into view (%s in %s)" % ((x, y, w, h), (wx, wy, ww, wh)))
for _ in range(60):
    if focused() and focused()[1].startswith("key150"):
        break
    press("Prior" if not focused() or focused()[1] > "key150" else "Down", lambda f: True, "the focus was lost")
if not focused() or not focused()[1].startswith("key150"):
    fail("keyboard: entry 150 could not be reached (%s)" % (focused(),))
said("key150 : value 150")
press("Home", on(pyatspi.ROLE_TABLE_ROW, "key001", starts=True), "Home did not go back to the first row")

# A value edited by keys: Space chooses the row, Tab goes on to the value box, the typed text is
# kept as the box is left; each status is read out, and the notebook holds the new value.
press("space", on(pyatspi.ROLE_TABLE_ROW, "key001", starts=True), "Space on the row took the focus from it")
said("notification", "key001")
value_box = on(pyatspi.ROLE_TEXT, "Value of key001")
for _ in range(15):
    if focused() and value_box(focused()):
        break
    press("Tab", lambda f: True, "Tab lost the focus on Data")
if not focused() or not value_box(focused()):
    fail("keyboard: Tab never reached Data's value box (%s)" % (focused(),))
said("Value of key001", "text")
xdotool("key", "ctrl+End")
xdotool("type", "--delay", 60, " more")
press("Tab", lambda f: not value_box(f), "Tab did not leave the value box")
said("notification Modified key001 to : value 1 more")
notebook = os.path.join(os.environ["WORK"], "data", "data.json")
if not wait_for(reading(lambda: '"value 1 more"' in open(notebook).read()), timeout=30):
    fail("keyboard: the value typed is not in the notebook")

# Exit by keys: Escape goes back to Home, Escape there asks, Return answers, the app ends.
press("Escape", lambda f: within(window, pyatspi.ROLE_HEADING, "Veyrol Home") is not None,
      "Escape on Data did not go back to Home")
said("Veyrol Home", "heading")
press("Escape", lambda f: f[0] == pyatspi.ROLE_PUSH_BUTTON and within(app, pyatspi.ROLE_DIALOG) is not None,
      "Escape on Home did not ask with its first button focused")
said("Exit Veyrol")
wait_for(reading(lambda: False), timeout=0.4)
xdotool("key", "Return")
if not wait_for(reading(lambda: not on_bus("Veyrol")), timeout=30):
    fail("keyboard: Return on the exit question did not end the app")
if orca:
    orca.stop()
    faults, _ = orca.errors()
    if faults:
        fail("keyboard: Orca met errors reading the tree: %s" % faults)
print("keyboard: groups are one stop each; More.., a screen change and a Map search leave the focus in place;"
      " Data's 201 rows are reached by the keys, a value edited and saved, the app ended by the keys"
      + (", Orca spoke each step" if orca else ""))
