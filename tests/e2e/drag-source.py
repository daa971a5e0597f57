#!/usr/bin/python3
# A file to drag, as a file manager offers one: a small GTK window at (X, Y) whose button is a
# drag source for a file URI. Prints "ready" once shown, then "data-requested" if a drop
# target ever asks for the file, and "drag-ended: <result>" when the drag is over.
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

x, y, uri = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]


def say(text):
    print(text, flush=True)


def give_data(widget, context, data, info, time):
    say("data-requested")
    data.set_uris([uri])


window = Gtk.Window(title="drag source")
window.set_default_size(160, 80)
window.move(x, y)
button = Gtk.Button(label="file")
button.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
button.drag_source_add_uri_targets()
button.connect("drag-data-get", give_data)
button.connect("drag-failed", lambda w, c, result: say(f"drag-ended: {result.value_nick}") or False)
button.connect("drag-end", lambda w, c: say("drag-ended: done"))
window.add(button)
window.connect("map-event", lambda *a: say("ready") or False)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
