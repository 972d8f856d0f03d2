#!/usr/bin/python3
"""The compose sheet as a screen reader sees it over AT-SPI: R1 pressed through its press action
opens a dialog named "New message" that holds the recipient, the message in an editable text
named "Message" (its text the command, "r1on", focused as the sheet opens) and the buttons
"Cancel" and "Send"; a letter typed at its end is told as that letter inserted; pressing
Cancel closes it. Exits 1 with the reason on a fault."""
import os
import sys

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from atspi_reader import descendants, focus_window, key, wait_for, xdotool  # noqa: E402


def fail(why):
    print("atspi sheet: " + why)
    sys.exit(1)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    return next((a for a in (desktop.getChildAtIndex(i) for i in range(desktop.childCount))
                 if a is not None and a.name == "Veyrol"), None)


def press(acc):
    act = acc.queryAction()
    for i in range(act.nActions):
        if act.getName(i).lower() == "press":
            act.doAction(i)
            return True
    fail("%r has no press action" % acc.name)


def find(role, name):
    app = application()
    return next((c for c in descendants(app) if c.getRole() == role and c.name == name), None) if app else None


# The splash comes first; Home follows it, then the tab is pressed.
if not wait_for(lambda: find(pyatspi.ROLE_HEADING, "Veyrol Home"), timeout=20):
    fail("Home did not come")
if not wait_for(lambda: press(find(pyatspi.ROLE_PAGE_TAB, "Control"))):
    fail("no Control tab")
if not wait_for(lambda: find(pyatspi.ROLE_HEADING, "Veyrol Control")):
    fail("the Control screen did not come")
heard = []


def on_event(event):
    try:
        heard.append((event.type, event.source.name, event.any_data))
    except Exception:
        heard.append((event.type, None, None))


# Real keys go to the window; what the reader is told of the text is heard.
focus_window(application())
pyatspi.Registry.registerEventListener(on_event, "object:text-changed")
wait_for(lambda: False, timeout=0.5)  # the registry tells the app of the listener on its own time
if not wait_for(lambda: press(find(pyatspi.ROLE_CHECK_BOX, "R1"))):
    fail("no switch R1")
sheet = wait_for(lambda: find(pyatspi.ROLE_DIALOG, "New message"))
if not sheet:
    fail("no dialog 'New message' after R1")
parts = [(c.getRoleName(), c.name) for c in descendants(sheet)]
if not any(name == "To: +44 (7700) 900.001" for _, name in parts):
    fail("the recipient is not read: %s" % parts)
box = next((c for c in descendants(sheet) if c.name == "Message"), None)
if box is None or box.getRole() not in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY):
    fail("no editable text 'Message': %s" % parts)
if not box.getState().contains(pyatspi.STATE_EDITABLE) or not box.getState().contains(pyatspi.STATE_MULTI_LINE):
    fail("the message is not an editable multi-line text")
text = box.queryText().getText(0, -1)
if text != "r1on":
    fail("the message reads %r" % text)
# The text box has the keyboard as the sheet opens: the reader is on it, not on the dialog.
if not wait_for(lambda: box.getState().contains(pyatspi.STATE_FOCUSED)):
    fail("the message is not focused as the sheet opens")
if sheet.getState().contains(pyatspi.STATE_FOCUSED):
    fail("the dialog says it is focused while its text box is")
buttons = [c.name for c in descendants(sheet) if c.getRole() == pyatspi.ROLE_PUSH_BUTTON]
if buttons != ["Cancel", "Send"]:
    fail("the buttons are %s" % buttons)
# Typed at the end, a letter is told as that letter inserted, not as the whole text.
heard.clear()
key("ctrl+End")
xdotool("type", "--delay", 60, "x")
if not wait_for(lambda: box.queryText().getText(0, -1) == "r1onx"):
    fail("the letter typed did not arrive: %r" % box.queryText().getText(0, -1))


def inserted():
    return "".join(str(d) for t, n, d in heard if t.startswith("object:text-changed:insert") and n == "Message")


if not wait_for(lambda: inserted() == "x", timeout=5):
    fail("typing 'x' at the end was told as inserted %r" % inserted())
press(next(c for c in descendants(sheet) if c.getRole() == pyatspi.ROLE_PUSH_BUTTON and c.name == "Cancel"))
if not wait_for(lambda: find(pyatspi.ROLE_DIALOG, "New message") is None):
    fail("Cancel did not close the sheet")
print("atspi sheet: a dialog with the recipient, the message as editable text, Cancel and Send")
