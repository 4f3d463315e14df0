#!/usr/bin/python3
"""Prints what a screen reader sees of a running program over the AT-SPI bus.

    atspi-dump.py [--check] APPLICATION

Lists the shown part of the application's accessible tree: role, name,
description and whether the object takes the focus. With --check, exits with 1
when a shown control that takes the focus has no name.

Run it in the program's session bus; the program must have its accessibility
bridge on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 under Xvfb).
"""
import sys

import pyatspi


def walk(node, depth, unnamed):
    states = node.getState()
    if not states.contains(pyatspi.STATE_SHOWING) and depth > 1:
        return
    focusable = states.contains(pyatspi.STATE_FOCUSABLE)
    line = "  " * depth + "[%s] %r" % (node.getRoleName(), node.name)
    if node.description:
        line += " - %r" % node.description
    if focusable:
        line += " (focusable)"
    print(line)
    if node.getRoleName() == "table":
        table = node.queryTable()
        headings = [table.getColumnDescription(c) for c in range(table.nColumns)]
        print("  " * (depth + 1) + "columns: %s" % ", ".join(repr(h) for h in headings))
    # An empty cell is data, not an unnamed control.
    if focusable and not node.name.strip() and node.getRoleName() != "table cell":
        unnamed.append("%s at depth %d" % (node.getRoleName(), depth))
    for child in node:
        if child is not None:
            walk(child, depth + 1, unnamed)


def main(argv):
    check = "--check" in argv
    names = [a for a in argv if a != "--check"]
    if len(names) != 1:
        sys.stderr.write(__doc__)
        return 2
    desktop = pyatspi.Registry.getDesktop(0)
    apps = [app for app in desktop if app is not None and app.name == names[0]]
    if not apps:
        sys.stderr.write("no application %r on the bus\n" % names[0])
        return 2
    unnamed = []
    for app in apps:
        walk(app, 0, unnamed)
    if check and unnamed:
        sys.stderr.write("controls without a name: %s\n" % ", ".join(unnamed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
