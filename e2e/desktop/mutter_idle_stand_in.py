"""Stands in for GNOME's org.gnome.Mutter.IdleMonitor on the test's session bus, written from the
interface's description: idle time grows from the last input, idle watches fire when it crosses
their interval, user-active watches fire once at the next input. The test sends "input" with the
Poke method of com.orvella.test.IdleControl. Runs in its own process: python3 mutter_idle_stand_in.py"""

import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

XML = """
<node>
  <interface name="org.gnome.Mutter.IdleMonitor">
    <method name="GetIdletime"><arg type="t" direction="out"/></method>
    <method name="AddIdleWatch"><arg type="t" direction="in"/><arg type="u" direction="out"/></method>
    <method name="AddUserActiveWatch"><arg type="u" direction="out"/></method>
    <method name="RemoveWatch"><arg type="u" direction="in"/></method>
    <signal name="WatchFired"><arg type="u"/></signal>
  </interface>
  <interface name="com.orvella.test.IdleControl">
    <method name="Poke"/>
    <method name="WatchCount"><arg type="u" direction="out"/></method>
  </interface>
</node>
"""
PATH = "/org/gnome/Mutter/IdleMonitor/Core"


class IdleMonitor:
    def __init__(self):
        self.last_input = time.monotonic()
        self.next_id = 1
        self.idle_watches = {}  # id -> (interval ms, pending timeout source id)
        self.active_watches = set()
        self.connection = None

    def idle_ms(self):
        return int((time.monotonic() - self.last_input) * 1000)

    def arm(self, watch):
        interval, source = self.idle_watches[watch]
        if source:
            GLib.source_remove(source)
        delay = max(0, interval - self.idle_ms())
        self.idle_watches[watch] = (interval, GLib.timeout_add(delay, self.fire_idle, watch))

    def fire_idle(self, watch):
        if watch in self.idle_watches:
            self.idle_watches[watch] = (self.idle_watches[watch][0], 0)
            self.emit(watch)
        return False

    def emit(self, watch):
        self.connection.emit_signal(None, PATH, "org.gnome.Mutter.IdleMonitor", "WatchFired",
                                    GLib.Variant("(u)", (watch,)))

    def on_call(self, connection, sender, path, interface, method, params, invocation):
        if method == "GetIdletime":
            return invocation.return_value(GLib.Variant("(t)", (self.idle_ms(),)))
        if method == "AddIdleWatch":
            watch, self.next_id = self.next_id, self.next_id + 1
            self.idle_watches[watch] = (params.unpack()[0], 0)
            self.arm(watch)
            return invocation.return_value(GLib.Variant("(u)", (watch,)))
        if method == "AddUserActiveWatch":
            watch, self.next_id = self.next_id, self.next_id + 1
            self.active_watches.add(watch)
            return invocation.return_value(GLib.Variant("(u)", (watch,)))
        if method == "RemoveWatch":
            watch = params.unpack()[0]
            interval, source = self.idle_watches.pop(watch, (0, 0))
            if source:
                GLib.source_remove(source)
            self.active_watches.discard(watch)
            return invocation.return_value(None)
        if method == "Poke":
            self.last_input = time.monotonic()
            fired, self.active_watches = self.active_watches, set()
            for watch in fired:
                self.emit(watch)
            for watch in list(self.idle_watches):
                self.arm(watch)
            return invocation.return_value(None)
        if method == "WatchCount":
            count = len(self.idle_watches) + len(self.active_watches)
            return invocation.return_value(GLib.Variant("(u)", (count,)))
        invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)


def main():
    monitor = IdleMonitor()
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    loop = GLib.MainLoop()

    def on_bus(connection, name):
        monitor.connection = connection
        for interface in node.interfaces:
            connection.register_object(PATH, interface, monitor.on_call, None, None)

    Gio.bus_own_name(Gio.BusType.SESSION, "org.gnome.Mutter.IdleMonitor", Gio.BusNameOwnerFlags.NONE,
                     on_bus, None, lambda *_: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
