#!/usr/bin/python3
"""Prints the context menu a process shows, as a screen reader reads it over AT-SPI: a JSON list
of its items' names, "-" for a separator, a submenu by its own name. Waits up to 30 s for a shown
menu with items; exits 1 without one. Run with the app's session bus.
Usage: shown-menu.py PID"""
import json
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def showing(accessible):
    return accessible.get_state_set().contains(Atspi.StateType.SHOWING)


def shown_menu(pid):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is None or app.get_process_id() != pid:
            continue
        # GTK puts a popup menu in a top-level window of its own. Newest first: asking a window
        # whose menu is gone makes GTK complain on the app's standard error.
        for window in (app.get_child_at_index(i) for i in reversed(range(app.get_child_count()))):
            if window is None or window.get_role() != Atspi.Role.WINDOW or not showing(window):
                continue
            for menu in (window.get_child_at_index(i) for i in range(window.get_child_count())):
                if menu is not None and menu.get_role() == Atspi.Role.MENU and showing(menu):
                    items = [menu.get_child_at_index(i) for i in range(menu.get_child_count())]
                    return ["-" if item.get_role() == Atspi.Role.SEPARATOR else item.get_name()
                            for item in items]
    return None


def main():
    pid = int(sys.argv[1])
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        try:
            items = shown_menu(pid)
        except gi.repository.GLib.Error:
            items = None  # a menu going away while it is read
        if items:
            print(json.dumps(items, ensure_ascii=False))
            return 0
        time.sleep(0.1)
    print(f"no context menu shown by process {pid}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
