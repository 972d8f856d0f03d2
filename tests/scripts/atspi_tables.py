#!/usr/bin/python3
"""About's facts and Data's rows as a screen reader sees them over AT-SPI: each a table whose
row count is all its rows, not only those in view; each row in view a child that knows its row.
Down from About's first fact, with real X keys, reaches every fact in turn, the reader's focus
on a row of that table that says its place ("row k of n"). Every call to the app has a deadline,
so an app that stops answering fails the test. Exits 1 with the reason on a fault."""
import os
import sys

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from atspi_reader import descendants, find_app, focus_window, has, key, set_deadline, wait_for  # noqa: E402


def fail(why):
    print("atspi tables: " + why)
    sys.exit(1)


set_deadline(5)
app = find_app("Veyrol")
if app is None:
    fail("no application 'Veyrol' on the accessibility bus")
window = focus_window(app)
if not wait_for(lambda: any(c.name == "Veyrol Home" for c in descendants(window)), timeout=15):
    fail("no Home screen")


def tab(name):
    return next((c for c in descendants(window) if c.getRole() == pyatspi.ROLE_PAGE_TAB and c.name == name), None)


def press(acc):
    act = acc.queryAction()
    for i in range(act.nActions):
        if act.getName(i).lower() == "press":
            act.doAction(i)
            return True
    fail("%r has no press action" % acc.name)


def table_with(first):
    """The table that holds a row whose name starts with first."""
    for c in descendants(window):
        if c.getRole() == pyatspi.ROLE_TABLE and any(
                r is not None and r.name.startswith(first) for r in (c.getChildAtIndex(i) for i in range(c.childCount))):
            return c
    return None


def rows_of(table):
    """(row number, name) of each child, and whether the table's cells agree."""
    t = table.queryTable()
    out = []
    for i in range(table.childCount):
        row = table.getChildAtIndex(i)
        if row.getRole() != pyatspi.ROLE_TABLE_ROW:
            fail("child %d of the table is a %s" % (i, row.getRoleName()))
        k = t.getRowAtIndex(i)
        cell = t.getAccessibleAt(k, 0)
        if cell is None or cell.name != row.name:
            fail("the table's cell at row %d is %r, its child %d is %r" % (k, cell and cell.name, i, row.name))
        out.append((k, row.name))
    return out


def check_table(screen, first, rows, first_row):
    if not wait_for(lambda: tab(screen) and press(tab(screen))):
        fail("no %s tab" % screen)
    table = wait_for(lambda: table_with(first), timeout=10)
    if table is None:
        fail("no table holding the row %r on %s (roles: %s)" % (
            first, screen, sorted({c.getRoleName() for c in descendants(window)})))
    n = table.queryTable().nRows
    if n != rows:
        fail("%s's table has %d rows, not %d" % (screen, n, rows))
    shown = rows_of(table)
    if not shown or shown[0] != (first_row, shown[0][1]) or not shown[0][1].startswith(first):
        fail("%s's first row in view is %s" % (screen, shown[:1]))
    return table, shown


# Data, a fresh notebook: the key list's blank row, then the sample.
check_table("Data", "sample Key", 2, 1)
# About: 24 facts, 5 in view.
table, shown = check_table("About", "appName", 24, 0)
if len(shown) >= 24:
    fail("every fact is a child, not only those in view: %d" % len(shown))

# The keyboard: Tab to the first fact, then Down to each next one.
def focused_row():
    for c in descendants(window):
        if c.getRole() == pyatspi.ROLE_TABLE_ROW and has(c, pyatspi.STATE_FOCUSED):
            parent = c.parent
            return parent.queryTable().getRowAtIndex(c.getIndexInParent()), parent.queryTable().nRows, c.name
    return None


key("Tab")
at = wait_for(lambda: (lambda f: f if f and f[0] == 0 else None)(focused_row()), timeout=10)
if at is None:
    fail("Tab did not put the reader on the first fact (focused: %s)" % (focused_row(),))
names = [at[2]]
for k in range(1, 24):
    key("Down")
    at = wait_for(lambda: (lambda f: f if f and f[0] == k else None)(focused_row()), timeout=10)
    if at is None:
        fail("Down did not reach row %d of 24 (focused: %s)" % (k + 1, focused_row()))
    if at[1] != 24:
        fail("at row %d the table has %d rows" % (k + 1, at[1]))
    names.append(at[2])
if len(set(names)) != 24:
    fail("the facts reached are not 24 different rows: %s" % names)
print("atspi tables: Data's table of 2 rows, About's of 24, each fact reached row by row: %s ... %s"
      % (names[0], names[-1]))
