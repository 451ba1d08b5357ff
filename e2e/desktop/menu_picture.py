"""Draws a tray menu, as read over com.canonical.dbusmenu, with GTK's own menu items into a PNG, the
way a notification-area host would show it (there is no host to photograph under Xvfb). Usage:
python3 menu_picture.py OUT.png '[["label", enabled], ...]' (a label of "-" is a separator)."""

import json
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402


def main(out, items):
    window = Gtk.OffscreenWindow()
    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
    box.get_style_context().add_class("menu")
    for label, enabled in items:
        if label == "-":
            box.pack_start(Gtk.Separator(), False, False, 2)
            continue
        row = Gtk.Label(label=label, xalign=0)
        row.set_margin_start(14)
        row.set_margin_end(24)
        row.set_margin_top(5)
        row.set_margin_bottom(5)
        row.set_sensitive(enabled)
        box.pack_start(row, False, False, 0)
    frame = Gtk.Frame()
    frame.add(box)
    window.add(frame)
    window.set_size_request(260, -1)
    window.show_all()
    while Gtk.events_pending():
        Gtk.main_iteration()
    window.get_pixbuf().savev(out, "png", [], [])


if __name__ == "__main__":
    main(sys.argv[1], json.loads(sys.argv[2]))
