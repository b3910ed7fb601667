#!/usr/bin/python3
# A native Wayland target for the tests: a GTK 3 window with the title and
# client size given, which appends the name of every key it gets to a file.
#   target.py TITLE WIDTH HEIGHT KEYLOG
import sys

import gi

gi.require_version('Gdk', '3.0')
gi.require_version('Gtk', '3.0')
from gi.repository import Gdk, Gtk  # noqa: E402

title, width, height, keylog = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]


def on_key(widget, event):
    with open(keylog, 'a') as log:
        log.write(Gdk.keyval_name(event.keyval) + '\n')
    return True


window = Gtk.Window(title=title)
window.set_default_size(width, height)
window.add(Gtk.Label(label=title))
window.connect('key-press-event', on_key)
window.connect('destroy', Gtk.main_quit)
window.show_all()
Gtk.main()
