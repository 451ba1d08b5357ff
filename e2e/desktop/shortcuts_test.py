"""Keys that work anywhere through the desktop's GlobalShortcuts portal (a stand-in on a bus of
this module's own): the shell binds "Toggle tracking" and "Show Orvella", an activation toggles
tracking on the service and shows the window, and a refusal leaves the commands to bind."""

import json
import subprocess
import sys
import unittest
from pathlib import Path

from harness import (ORIGIN, GLib, Session, new_account, service_api, start_service_and_desktop, store_sign_in,
                     wait_for)
from private_bus import PrivateBus
from window_state import hidden, main_window, minimise

HERE = Path(__file__).resolve().parent
PORTAL = "org.freedesktop.portal.Desktop"
desktop = None
service = None
bus = None


def setUpModule():
    global desktop, service, bus
    service, desktop = start_service_and_desktop()
    bus = PrivateBus()
    desktop.env["DBUS_SESSION_BUS_ADDRESS"] = bus.address


def tearDownModule():
    if desktop:
        desktop.close()
    if bus:
        bus.close()
    if service:
        service.close()


def api(method, path, body=None, token=None):
    return service_api(service.origin, method, path, body, token)


class PortalShortcutsTest(unittest.TestCase):
    def setUp(self):
        desktop.set_profile(self.id())
        self.signup, self.token, self.ids = new_account(service.origin, "keys", ("Reading",))
        self.portal = None
        self.session = None

    def tearDown(self):
        if self.session:
            self.session.quit()
        if self.portal:
            self.portal.terminate()
            self.portal.wait(10)
            bus.wait_for_owner(PORTAL, owned=False)

    def open_settings(self, answer):
        self.portal = subprocess.Popen([sys.executable, str(HERE / "shortcut_portal_stand_in.py"), str(answer)],
                                       env=desktop.env)
        bus.wait_for_owner(PORTAL)
        self.session = Session(desktop)
        store_sign_in(self.session, service.origin, self.signup)
        self.session.navigate(ORIGIN + "/settings/general")

    def keys_text(self):
        return self.session.execute("return document.querySelector('[data-slot=keys-mode]')?.textContent ?? ''")

    def running(self):
        entry = api("GET", "time-tracking/current/", token=self.token)
        return entry["activity_id"] if entry and entry.get("is_active") else None

    def test_the_portal_holds_both_keys_and_an_activation_toggles_and_shows(self):
        self.open_settings(0)
        self.session.wait(lambda: "shortcut portal:" in self.keys_text(), "the portal's keys in the settings",
                          timeout=30)
        self.assertEqual(self.keys_text(), "Keys that work anywhere: held by the desktop's shortcut portal: "
                         "Toggle tracking (Ctrl+Alt+T), Show Orvella (Ctrl+Alt+O). "
                         "Change the keys in the desktop's settings.")
        self.session.execute("document.querySelector('[data-slot=keys-mode]').scrollIntoView({block: 'center'})")
        self.session.screenshot("shortcuts-portal-settings")
        bound = json.loads(bus.call(PORTAL, "/org/freedesktop/portal/desktop", "com.orvella.test.Shortcuts",
                                    "Bound", None, "(s)").unpack()[0])
        self.assertEqual(bound, [{"id": "toggle", "description": "Toggle tracking"},
                                 {"id": "show", "description": "Show Orvella"}])

        api("POST", "time-tracking/start/", {"activity_id": self.ids["Reading"]}, self.token)
        self.session.wait(lambda: self.session.execute(
            "return !!document.querySelector('[data-slot=keys-mode]')") and self.running() is not None, "Reading")
        bus.call(PORTAL, "/org/freedesktop/portal/desktop", "com.orvella.test.Shortcuts", "Activate",
                 GLib.Variant("(s)", ("toggle",)))
        wait_for(lambda: self.running() is None, what="the portal's toggle to stop Reading")

        window = wait_for(lambda: main_window(desktop, self.session), what="the main window")
        minimise(desktop, window)
        wait_for(lambda: hidden(desktop, window), what="the window to be minimised")
        bus.call(PORTAL, "/org/freedesktop/portal/desktop", "com.orvella.test.Shortcuts", "Activate",
                 GLib.Variant("(s)", ("show",)))
        wait_for(lambda: not hidden(desktop, window), what="the portal's show to bring the window back")

    def test_a_refused_binding_leaves_the_commands_to_bind(self):
        self.open_settings(1)
        self.session.wait(lambda: "refused" in self.keys_text(), "the refusal in the settings", timeout=30)
        self.assertEqual(self.keys_text(), "Keys that work anywhere: grabbed by Orvella (X11). "
                         "The desktop's shortcut portal was refused.")


if __name__ == "__main__":
    unittest.main()
