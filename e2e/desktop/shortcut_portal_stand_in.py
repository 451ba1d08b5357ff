"""Stands in for the desktop portal's org.freedesktop.portal.GlobalShortcuts on the test's session
bus, written from the portal's interface description: CreateSession and BindShortcuts answer with a
request object whose Response signal carries the outcome, and Activate (com.orvella.test.Shortcuts)
emits Activated for a bound shortcut as a key press would. Bound returns what was bound, as JSON.
Runs in its own process: python3 shortcut_portal_stand_in.py [RESPONSE], where RESPONSE is the code
BindShortcuts answers with (0 granted, 1 refused by the user, 2 ended otherwise)."""

import json
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

XML = """
<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" direction="in"/><arg type="a(sa{sv})" direction="in"/><arg type="s" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/>
    </method>
    <method name="ListShortcuts">
      <arg type="o" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/>
    </method>
    <signal name="Activated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
    <signal name="Deactivated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
    <signal name="ShortcutsChanged"><arg type="o"/><arg type="a(sa{sv})"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="com.orvella.test.Shortcuts">
    <method name="Bound"><arg type="s" direction="out"/></method>
    <method name="Activate"><arg type="s" direction="in"/></method>
  </interface>
</node>
"""
PATH = "/org/freedesktop/portal/desktop"
# What the desktop would show for the keys the user confirmed.
TRIGGERS = {"toggle": "Ctrl+Alt+T", "show": "Ctrl+Alt+O"}


def main():
    answer = int(sys.argv[1]) if len(sys.argv) > 1 else 0
    state = {"session": None, "bound": [], "sender": None}
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    loop = GLib.MainLoop()

    def request_path(sender, options):
        token = options.get("handle_token", "t")
        return f"{PATH}/request/{sender[1:].replace('.', '_')}/{token}"

    def respond(connection, sender, path, code, results):
        connection.emit_signal(sender, path, "org.freedesktop.portal.Request", "Response",
                               GLib.Variant("(ua{sv})", (code, results)))

    def on_call(connection, sender, path, interface, method, params, invocation):
        if method == "CreateSession":
            options = params.unpack()[0]
            request = request_path(sender, options)
            session = f"{PATH}/session/{sender[1:].replace('.', '_')}/{options.get('session_handle_token', 's')}"
            state.update(session=session, sender=sender)
            invocation.return_value(GLib.Variant("(o)", (request,)))
            return respond(connection, sender, request, 0, {"session_handle": GLib.Variant("s", session)})
        if method == "BindShortcuts":
            session, shortcuts, parent, options = params.unpack()
            request = request_path(sender, options)
            invocation.return_value(GLib.Variant("(o)", (request,)))
            if session != state["session"]:
                return respond(connection, sender, request, 2, {})
            state["bound"] = [{"id": i, "description": d.get("description")} for i, d in shortcuts] if answer == 0 else []
            bound = [(i, {"description": GLib.Variant("s", d.get("description", "")),
                          "trigger_description": GLib.Variant("s", TRIGGERS.get(i, ""))}) for i, d in shortcuts]
            return respond(connection, sender, request, answer, {"shortcuts": GLib.Variant("a(sa{sv})", bound)}
                           if answer == 0 else {})
        if method == "Bound":
            return invocation.return_value(GLib.Variant("(s)", (json.dumps(state["bound"]),)))
        if method == "Activate":
            shortcut = params.unpack()[0]
            if state["session"] and any(b["id"] == shortcut for b in state["bound"]):
                connection.emit_signal(state["sender"], PATH, "org.freedesktop.portal.GlobalShortcuts", "Activated",
                                       GLib.Variant("(osta{sv})", (state["session"], shortcut, 0, {})))
            return invocation.return_value(None)
        invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)

    def on_property(connection, sender, path, interface, name):
        return GLib.Variant("u", 1) if name == "version" else None

    def on_bus(connection, name):
        connection.register_object(PATH, node.interfaces[0], on_call, on_property, None)
        connection.register_object(PATH, node.interfaces[1], on_call, None, None)

    Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.portal.Desktop", Gio.BusNameOwnerFlags.NONE,
                     on_bus, None, lambda *_: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
