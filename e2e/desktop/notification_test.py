"""A pomodoro phase that ends posts a desktop notification from the shell's page, attributed to the
app's desktop entry; a stand-in notification server on the test's bus receives it, and a click on it
brings the minimised window back."""

import json
import subprocess
import sys
import time
import unittest
from pathlib import Path

from harness import ORIGIN, ORVELLA, Desktop, Gio, GLib, Session, wait_for
from window_state import hidden, main_window, minimise

HERE = Path(__file__).resolve().parent
APP_ID = "com.orvella.app"
desktop = None
server = None
bus = None


def setUpModule():
    global desktop, server, bus
    if not ORVELLA.exists():
        raise unittest.SkipTest(f"{ORVELLA} is not built")
    desktop = Desktop()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    server = subprocess.Popen([sys.executable, str(HERE / "notification_stand_in.py")], env=desktop.env)
    wait_for(lambda: has_owner("org.freedesktop.Notifications"), what="the notification stand-in")


def tearDownModule():
    if server:
        server.terminate()
        server.wait(10)
        wait_for(lambda: not has_owner("org.freedesktop.Notifications"), what="the stand-in to leave")
    if desktop:
        desktop.close()


def has_owner(name):
    return bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                         GLib.Variant("(s)", (name,)), GLib.VariantType("(b)"), Gio.DBusCallFlags.NONE, 5000,
                         None).unpack()[0]


def received():
    reply = bus.call_sync("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                          "com.orvella.test.Notifications", "Received", None, GLib.VariantType("(s)"),
                          Gio.DBusCallFlags.NONE, 5000, None)
    return json.loads(reply.unpack()[0])


def focus_record(ends_at):
    """The stored state of a one-minute focus phase that ends at `ends_at` (epoch ms)."""
    def iso(epoch_ms):
        seconds, ms = divmod(int(epoch_ms), 1000)
        return time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime(seconds)) + f".{ms:03d}Z"
    return {
        "active": True, "phase": "focus", "isPaused": False, "focusActivityId": None, "breakActivityId": None,
        "preferredBreakActivityId": None, "sessionNumber": 1, "seriesNumber": 1,
        "phaseStartTime": iso(ends_at - 60_000), "phaseDurationMs": 60_000,
        "autoSwitch": True, "promptActivitySwitch": True, "extraFocusMs": 300_000, "extraBreakMs": 60_000,
        "focusDurationMs": 60_000, "shortBreakDurationMs": 60_000, "longBreakDurationMs": 60_000,
        "sessionsBeforeLongBreak": 4, "soundFocusEnd": "beep", "soundBreakEnd": "beep", "soundExtraTime": "beep",
    }


class PhaseEndNotificationTest(unittest.TestCase):
    def setUp(self):
        desktop.set_profile(self.id())
        self.session = Session(desktop)

    def tearDown(self):
        self.session.quit()

    def test_a_phase_end_reaches_the_notification_server(self):
        s = self.session
        self.assertEqual(s.execute("return Notification.permission"), "granted")
        # A focus phase kept on this device that ends shortly; a load slower than the lead retries.
        lead_ms = 5_000
        while True:
            ends_at = s.execute("return Date.now()") + lead_ms
            s.execute("localStorage.setItem('pomodoro_state', arguments[0])", json.dumps(focus_record(ends_at)))
            s.navigate(ORIGIN + "/")
            s.wait(lambda: s.execute("return document.readyState") == "complete", "the page")
            if s.execute("return Date.now()") < ends_at - 1000:
                break
            lead_ms *= 2
            self.assertLess(lead_ms, 600_000, "the page never loaded before its phase ended")
        shown = wait_for(lambda: [n for n in received() if n["summary"] == "Focus time is over"],
                         timeout=lead_ms / 1000 + 30, what="the phase-end notification")
        self.assertEqual(shown[0]["body"], "Time for a break.")
        # Desktops attribute (and filter) by the desktop entry; the name is the one people read.
        self.assertEqual((shown[0]["app_name"], shown[0]["desktop_entry"]), ("Orvella", APP_ID))

        window = wait_for(lambda: main_window(desktop, s), what="the main window")
        minimise(desktop, window)
        wait_for(lambda: hidden(desktop, window), what="the window to be minimised")
        # A click on the notification's body is its "default" action.
        self.assertIn("default", shown[0]["actions"])
        bus.call_sync("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                      "com.orvella.test.Notifications", "Invoke", GLib.Variant("(us)", (shown[0]["id"], "default")),
                      None, Gio.DBusCallFlags.NONE, 5000, None)
        wait_for(lambda: not hidden(desktop, window), what="the click to bring the window back")


if __name__ == "__main__":
    unittest.main()
