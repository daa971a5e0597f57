#!/usr/bin/python3
"""Waits until an editable text field of a process's page holds exactly TEXT, read over AT-SPI
as a screen reader reads it (so the page process has the text, not just the window). Waits up
to 30 s; exits 1 with what the fields hold otherwise. Run with the app's session bus.
Usage: field-text.py PID TEXT"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    for index in range(node.get_child_count()):
        yield from walk(node.get_child_at_index(index), depth + 1)


def field_texts(pid):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is None or app.get_process_id() != pid:
            continue
        return [Atspi.Text.get_text(node, 0, -1) for node in walk(app)
                if node.get_state_set().contains(Atspi.StateType.EDITABLE)]
    return []


def main():
    pid, text = int(sys.argv[1]), sys.argv[2]
    deadline = time.monotonic() + 30
    texts = []
    while time.monotonic() < deadline:
        try:
            texts = field_texts(pid)
        except gi.repository.GLib.Error:
            texts = []  # the page changing while it is read
        if text in texts:
            return 0
        time.sleep(0.1)
    print(f"no field of process {pid} holds {text!r}; they hold {texts!r}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
