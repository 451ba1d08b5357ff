"""Reading the shell's accessibility tree as a screen reader does, over AT-SPI (python3-pyatspi's
GObject binding): find the application, walk and search its nodes, wait for one, and listen for
what live regions announce. The shell must run without NO_AT_BRIDGE, on the test's session bus."""

import re

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
import pyatspi  # noqa: E402, F401  (its import sets Atspi up for this process)

from harness import wait_for  # noqa: E402

APP_NAME = "com.orvella.app"


def accessible_env(env):
    """The desktop's environment with the accessibility bridge left on."""
    env = dict(env)
    env.pop("NO_AT_BRIDGE", None)
    env.pop("GTK_A11Y", None)
    return env


def enable(desktop):
    """Lets the programs that `desktop` starts from now on publish their trees (the harness turns
    the bridge off by default)."""
    desktop.env.pop("NO_AT_BRIDGE", None)


def pump():
    """Lets AT-SPI deliver what has arrived (events, cache updates) to this process."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait(predicate, timeout=20.0, what="an accessible node"):
    """harness.wait_for that delivers AT-SPI's events before each look."""
    def look():
        pump()
        try:
            return predicate()
        except GLib.Error:
            return None  # a node went away while we read it; read the tree again
    return wait_for(look, timeout, what=what)


def role(node):
    return node.get_role_name()


def name(node):
    return node.get_name() or ""


def states(node):
    """The node's states as lower-case names ("expanded", "focused", …)."""
    try:
        state_set = node.get_state_set()
    except GLib.Error:
        return set()
    return {s.value_nick for s in Atspi.StateType.__enum_values__.values() if state_set.contains(s)}


def interfaces(node):
    try:
        return set(node.get_interfaces())
    except GLib.Error:
        return set()


def text(node):
    """The node's own text, or ""."""
    if "Text" not in interfaces(node):
        return ""
    return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))


def attributes(node):
    try:
        return dict(node.get_attributes() or {})
    except GLib.Error:
        return {}


def value_text(node):
    """What a slider says its value is: the value text, else the number."""
    if "Value" not in interfaces(node):
        return None
    try:
        words = Atspi.Value.get_text(node)
    except (AttributeError, GLib.Error):
        words = None
    return words or attributes(node).get("valuetext") or str(Atspi.Value.get_current_value(node))


def children(node):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield child


def walk(node):
    """The node and everything below it, depth first."""
    stack = [node]
    while stack:
        current = stack.pop()
        yield current
        try:
            stack.extend(reversed(list(children(current))))
        except GLib.Error:
            continue


def _matches(value, wanted):
    if wanted is None:
        return True
    return bool(wanted.search(value)) if isinstance(wanted, re.Pattern) else value == wanted


def find_all(root, role_name=None, name_is=None, predicate=None):
    """Nodes below `root` with this role and a name equal to `name_is` (or matching it, a regex)."""
    found = []
    for node in walk(root):
        try:
            if not _matches(role(node), role_name) or not _matches(name(node), name_is):
                continue
            if predicate is not None and not predicate(node):
                continue
        except GLib.Error:
            continue
        found.append(node)
    return found


def find(root, role_name=None, name_is=None, predicate=None):
    nodes = find_all(root, role_name, name_is, predicate)
    return nodes[0] if nodes else None


def wait_for_node(root, role_name=None, name_is=None, timeout=20.0):
    """The first node below `root()` that matches, once there is one."""
    def found():
        top = root()
        return find(top, role_name, name_is) if top is not None else None
    return wait(found, timeout, f"a {role_name or 'node'} named {name_is!r}")


def application(app_name=APP_NAME, pid=None, timeout=30.0):
    """The running application's root node on the accessibility bus; with `pid`, that process's
    (a shell that just quit may still be listed for a moment)."""
    def lookup():
        desktop = Atspi.get_desktop(0)
        for app in children(desktop):
            try:
                if name(app) == app_name and (pid is None or app.get_process_id() == pid):
                    return app
            except GLib.Error:
                continue
        return None
    return wait(lookup, timeout, f"the application {app_name} on the accessibility bus")


def document(app):
    """The web page's root: the web view's document."""
    return wait(lambda: find(app, "document web"), what="the web view's document")


class Announcements:
    """Collects what live regions say: each text added to a node inside a live region, with the
    region's politeness ("polite", "assertive")."""

    EVENTS = ("object:children-changed:add", "object:text-changed:insert", "object:announcement")

    def __init__(self):
        self.heard = []
        self.listener = Atspi.EventListener.new(self._on_event)
        for event in self.EVENTS:
            self.listener.register(event)

    def _on_event(self, event):
        try:
            source = event.source
            attrs = attributes(source)
            live = attrs.get("container-live") or attrs.get("live")
            if event.type.startswith("object:text-changed"):
                said = event.any_data if isinstance(event.any_data, str) else text(source)
            elif event.type.startswith("object:children-changed"):
                child = event.any_data
                said = " ".join(t for t in (text(n) for n in walk(child)) if t) if child else text(source)
                live = live or (attributes(child).get("container-live") if child else None)
            else:
                said = event.any_data if isinstance(event.any_data, str) else ""
                live = live or "polite"
        except (GLib.Error, AttributeError):
            return
        if said:
            self.heard.append((said.strip(), live))

    @property
    def said(self):
        """What the live regions said, in order."""
        return [words for words, live in self.heard if live and live != "off"]

    def wait_for(self, words, timeout=20.0):
        """Waits until a live region has said a text holding `words`; gives its politeness."""
        def spoken():
            return next((live for said, live in self.heard if words in said and live), None)
        return wait(spoken, timeout, f"an announcement of {words!r}; heard {self.heard[-5:]}")

    def close(self):
        for event in self.EVENTS:
            self.listener.deregister(event)
