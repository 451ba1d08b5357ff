"""Reading the shell's accessibility tree as a screen reader does: AT-SPI through python3-pyatspi on
the test's session bus. The shell's window and WebKitGTK's web process publish their trees on the
accessibility bus that the session bus starts; the web process builds its tree on the first query."""

import re
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
import pyatspi  # noqa: E402, F401  (its import sets Atspi up for this process)

MAX_DEPTH = 60


def enable(desktop):
    """Lets the programs that `desktop` starts from now on publish their trees (the harness turns
    the bridge off by default)."""
    desktop.env.pop("NO_AT_BRIDGE", None)


def pump():
    """Delivers the AT-SPI events that have arrived."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(predicate, timeout=20.0, what="condition"):
    """Like harness.wait_for, but keeps delivering AT-SPI events while it waits."""
    deadline = time.monotonic() + timeout
    while True:
        pump()
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.1)


def application(pid):
    """The accessible application of process `pid`, or None."""
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except GLib.Error:
            continue
    return None


def walk(node, depth=0):
    """Every node below `node`, depth first, skipping nodes that vanish while being read."""
    if node is None or depth > MAX_DEPTH:
        return
    yield node
    try:
        count = node.get_child_count()
    except GLib.Error:
        return
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except GLib.Error:
            continue
        yield from walk(child, depth + 1)


def role(node):
    try:
        return node.get_role_name()
    except GLib.Error:
        return None


def name(node):
    try:
        return node.get_name()
    except GLib.Error:
        return None


def states(node):
    """The node's states as lower-case names ("expanded", "focused", …)."""
    try:
        state_set = node.get_state_set()
    except GLib.Error:
        return set()
    return {s.value_nick for s in Atspi.StateType.__enum_values__.values() if state_set.contains(s)}


def attributes(node):
    try:
        return dict(node.get_attributes() or {})
    except GLib.Error:
        return {}


def text(node):
    """The node's text (its Text interface), else its name."""
    try:
        if "Text" in node.get_interfaces():
            return Atspi.Text.get_text(node, 0, -1)
    except GLib.Error:
        pass
    return name(node) or ""


def _matches(value, wanted):
    if wanted is None:
        return True
    if value is None:
        return False
    return bool(wanted.search(value)) if isinstance(wanted, re.Pattern) else value == wanted


def find_all(root, role_name=None, name_is=None):
    """Nodes below `root` with this role and a name equal to `name_is` (or matching it, a regex)."""
    return [n for n in walk(root) if _matches(role(n), role_name) and _matches(name(n), name_is)]


def wait_for_node(root, role_name=None, name_is=None, timeout=20.0):
    """The first node below `root()` that matches, once there is one."""

    def found():
        top = root()
        nodes = find_all(top, role_name, name_is) if top is not None else []
        return nodes[0] if nodes else None

    return wait_for(found, timeout, what=f"a {role_name or 'node'} named {name_is!r}")


class Announcements:
    """What live regions say: the text each polite or assertive region gains, as Orca reads it from
    `object:children-changed:add` and `object:text-changed:insert` on a node inside a live region,
    and `object:announcement` where a toolkit sends one."""

    EVENTS = ("object:children-changed:add", "object:text-changed:insert", "object:announcement")

    def __init__(self):
        self.said = []
        self._listener = Atspi.EventListener.new(self._on_event)
        for event in self.EVENTS:
            self._listener.register(event)

    def _on_event(self, event):
        try:
            if event.type.startswith("object:announcement"):
                said = event.any_data if isinstance(event.any_data, str) else text(event.source)
            elif "container-live" not in attributes(event.source) or attributes(event.source).get(
                    "container-live") == "off":
                return
            elif event.type.startswith("object:children-changed"):
                said = text(event.any_data) if isinstance(event.any_data, Atspi.Accessible) else ""
            else:
                said = event.any_data if isinstance(event.any_data, str) else ""
        except GLib.Error:
            return
        if said and said.strip():
            self.said.append(said.strip())

    def wait_for(self, wanted, timeout=20.0):
        return wait_for(lambda: wanted in self.said, timeout, what=f"the announcement {wanted!r} (heard {self.said})")

    def close(self):
        for event in self.EVENTS:
            self._listener.deregister(event)
