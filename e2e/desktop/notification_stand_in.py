"""Stands in for a notification server (org.freedesktop.Notifications) on the test's session bus,
written from the freedesktop.org notification interface: it keeps every notification it is sent, and
com.orvella.test.Notifications.Received returns them as JSON; Invoke(id, action) acts as the user's
click does (ActionInvoked, then NotificationClosed as dismissed). Runs in its own process (a server in
the shell's own thread makes its calls time out): python3 notification_stand_in.py"""

import json

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
  <interface name="com.orvella.test.Notifications">
    <method name="Received"><arg type="s" direction="out"/></method>
    <method name="Invoke"><arg type="u" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>
"""
PATH = "/org/freedesktop/Notifications"


def main():
    received = []
    loop = GLib.MainLoop()

    def on_call(connection, sender, path, interface, method, params, invocation):
        if method == "GetCapabilities":
            return invocation.return_value(GLib.Variant("(as)", (["body", "actions"],)))
        if method == "GetServerInformation":
            return invocation.return_value(GLib.Variant("(ssss)", ("stand-in", "orvella", "1", "1.2")))
        if method == "Notify":
            app, replaces, icon, summary, body, actions, hints, timeout = params.unpack()
            received.append({"id": len(received) + 1, "app_name": app, "summary": summary, "body": body,
                             "actions": actions, "desktop_entry": hints.get("desktop-entry"), "sender": sender})
            return invocation.return_value(GLib.Variant("(u)", (len(received),)))
        if method == "CloseNotification":
            return invocation.return_value(None)
        if method == "Invoke":
            number, action = params.unpack()
            if not 0 < number <= len(received):
                return invocation.return_dbus_error("org.freedesktop.DBus.Error.InvalidArgs", f"no notification {number}")
            client = received[number - 1]["sender"]
            connection.emit_signal(client, PATH, "org.freedesktop.Notifications", "ActionInvoked",
                                   GLib.Variant("(us)", (number, action)))
            # 2: dismissed by the user.
            connection.emit_signal(client, PATH, "org.freedesktop.Notifications", "NotificationClosed",
                                   GLib.Variant("(uu)", (number, 2)))
            return invocation.return_value(None)
        if method == "Received":
            return invocation.return_value(GLib.Variant("(s)", (json.dumps(received),)))
        invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)

    node = Gio.DBusNodeInfo.new_for_xml(XML)

    def on_bus(connection, name):
        for interface in node.interfaces:
            connection.register_object(PATH, interface, on_call, None, None)

    Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications", Gio.BusNameOwnerFlags.NONE,
                     on_bus, None, lambda *_: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
