#!/usr/bin/python3
"""The text fields as a screen reader reads them over AT-SPI, typed into with real X keys: every
text query (at, before and after every offset, for every boundary, the end and past it included)
answers within a deadline, on an empty field, "12 34", a word, letters beyond ASCII and a box of
two lines; the text, its length and the caret count what was typed alone; typing and deleting
are told as text inserted and removed, the caret as it moves. Exits 1 with the reason on a
fault."""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from atspi_reader import (click, descendants, fail, find_app, focus_window, has, key, pump, set_deadline,  # noqa: E402
                          wait_for, within, xdotool)
import pyatspi  # noqa: E402

# A query that does not answer in this time has frozen the app.
set_deadline(5)

app = find_app("Veyrol")
if app is None:
    fail("atspi text: no application 'Veyrol' on the accessibility bus")
if not wait_for(lambda: within(app, pyatspi.ROLE_HEADING, "Veyrol Home"), timeout=15):
    fail("atspi text: no heading 'Veyrol Home'")
window = focus_window(app)

heard = []


def on_event(event):
    try:
        heard.append((event.type, event.source.name, event.detail1, event.any_data))
    except Exception:
        heard.append((event.type, None, None, None))


pyatspi.Registry.registerEventListener(on_event, "object:text-changed", "object:text-caret-moved",
                                       "object:state-changed:focused")
wait_for(lambda: False, timeout=0.5)  # the registry tells the app of the listener on its own time

BOUNDARIES = {
    "char": pyatspi.TEXT_BOUNDARY_CHAR,
    "word start": pyatspi.TEXT_BOUNDARY_WORD_START,
    "word end": pyatspi.TEXT_BOUNDARY_WORD_END,
    "sentence start": pyatspi.TEXT_BOUNDARY_SENTENCE_START,
    "sentence end": pyatspi.TEXT_BOUNDARY_SENTENCE_END,
    "line start": pyatspi.TEXT_BOUNDARY_LINE_START,
    "line end": pyatspi.TEXT_BOUNDARY_LINE_END,
}


def ask(what, call):
    started = time.time()
    try:
        return call()
    except Exception as error:  # a D-Bus timeout: the app no longer answers
        fail("atspi text: %s did not answer within %.0f s (%s)" % (what, time.time() - started, error))


def check_text(acc, typed, expect=None):
    """Every query on every offset of the field holding typed; expect maps (query, offset,
    boundary name) to the text answered."""
    text = acc.queryText()
    count = ask("characterCount", lambda: text.characterCount)
    content = ask("getText", lambda: text.getText(0, -1))
    if content != typed or count != len(typed):
        fail("atspi text: the field reads %r (%d characters), not %r" % (content, count, typed))
    caret = ask("caretOffset", lambda: text.caretOffset)
    if caret != len(typed):
        fail("atspi text: the caret is at %d after typing %r, not at its end" % (caret, typed))
    queries = {"at": text.getTextAtOffset, "before": text.getTextBeforeOffset, "after": text.getTextAfterOffset}
    for offset in range(0, len(typed) + 2):
        for bname, boundary in BOUNDARIES.items():
            for qname, query in queries.items():
                what = "getText%sOffset(%d, %s) on %r" % (qname.capitalize(), offset, bname, typed)
                got, start, end = ask(what, lambda: query(offset, boundary))
                if not (0 <= start <= end <= len(typed)) or typed[start:end] != got:
                    fail("atspi text: %s answered %r at %d..%d" % (what, got, start, end))
                want = (expect or {}).get((qname, offset, bname))
                if want is not None and got != want:
                    fail("atspi text: %s answered %r, not %r" % (what, got, want))
        ask("getCharacterAtOffset(%d)" % offset, lambda: text.getCharacterAtOffset(offset))


def field(name, starts=False):
    return wait_for(lambda: within(window, pyatspi.ROLE_TEXT, name, starts=starts))


def inserted_by(name):
    return "".join(str(d) for t, n, _, d in heard if t.startswith("object:text-changed:insert") and n == name)


def removed_by(name):
    return "".join(str(d) for t, n, _, d in heard if t.startswith("object:text-changed:delete") and n == name)


def clear_field():
    key("ctrl+a", "BackSpace")


# Map's address field, single line.
click(wait_for(lambda: within(window, pyatspi.ROLE_PAGE_TAB, "Map")))
address = field("Address")
if address is None:
    fail("atspi text: no Address field on Map")
click(address)
if not wait_for(lambda: has(field("Address"), pyatspi.STATE_FOCUSED)):
    fail("atspi text: the Address field clicked is not focused")
check_text(field("Address"), "")

heard.clear()
xdotool("type", "--delay", 60, "12 34")
if not wait_for(lambda: field("Address").queryText().getText(0, -1) == "12 34"):
    fail("atspi text: the typed text did not arrive")
check_text(field("Address"), "12 34", {
    ("at", 5, "word start"): "34", ("at", 0, "word start"): "12 ", ("before", 5, "word start"): "12 ",
    ("at", 5, "char"): "", ("at", 4, "char"): "4", ("at", 5, "line start"): "12 34",
})
if not wait_for(lambda: inserted_by("Address") == "12 34", timeout=5):
    fail("atspi text: typing '12 34' was told as inserted %r" % inserted_by("Address"))
if not wait_for(lambda: any(t == "object:text-caret-moved" and n == "Address" and d1 == 5 for t, n, d1, _ in heard)):
    fail("atspi text: the caret's moves were not told")
heard.clear()
clear_field()
if not wait_for(lambda: field("Address").queryText().getText(0, -1) == ""):
    fail("atspi text: Ctrl+A, BackSpace did not clear the field")
if not wait_for(lambda: removed_by("Address") == "12 34", timeout=5):
    fail("atspi text: deleting '12 34' was told as removed %r" % removed_by("Address"))
check_text(field("Address"), "")

for typed in ("Zugspitze", "Grüße 東京"):
    clear_field()
    wait_for(lambda: field("Address").queryText().getText(0, -1) == "")
    xdotool("type", "--delay", 60, typed)
    if not wait_for(lambda: field("Address").queryText().getText(0, -1) == typed):
        fail("atspi text: typing %r gave %r" % (typed, field("Address").queryText().getText(0, -1)))
    check_text(field("Address"), typed, {("at", len(typed), "word start"): typed.split(" ")[-1]})
clear_field()

# Data's value box, two lines: a row is chosen first.
click(wait_for(lambda: within(window, pyatspi.ROLE_PAGE_TAB, "Data")))
row = wait_for(lambda: within(window, pyatspi.ROLE_TABLE_ROW, "sample Key", starts=True), timeout=15)
if row is None:
    fail("atspi text: no sample row on Data")
click(row)
box = wait_for(lambda: within(window, pyatspi.ROLE_TEXT, "Value of sample Key"))
if box is None:
    fail("atspi text: the value box is not named by the row chosen (%s)"
         % [c.name for c in descendants(window) if c.getRole() == pyatspi.ROLE_TEXT])
click(box)
if not wait_for(lambda: has(field("Value of sample Key"), pyatspi.STATE_FOCUSED)):
    fail("atspi text: the value box clicked is not focused")
key("ctrl+a", "BackSpace")
xdotool("type", "--delay", 60, "a")
key("Return")
xdotool("type", "--delay", 60, "b")
if not wait_for(lambda: field("Value of sample Key").queryText().getText(0, -1) == "a\nb"):
    fail("atspi text: the box holds %r, not two lines" % field("Value of sample Key").queryText().getText(0, -1))
check_text(field("Value of sample Key"), "a\nb", {
    ("at", 0, "line start"): "a\n", ("at", 2, "line start"): "b", ("at", 3, "line start"): "b",
    ("before", 3, "line start"): "a\n", ("after", 0, "line start"): "b",
})
pump()
print("atspi text: every query answers on every offset of '', '12 34', 'Zugspitze', 'Grüße 東京' and 'a\\nb'; "
      "typing and deleting are told")
