"""Away detection in the real shell: with no input for the set time (Xvfb's screen-saver extension,
or a stand-in for GNOME's Mutter IdleMonitor) the return asks what to do with the time, and each
answer reaches the service."""

import datetime
import subprocess
import sys
import unittest
from pathlib import Path

from harness import (ORIGIN, Gio, GLib, Session, close_all, new_account, service_api, start_service_and_desktop,
                     store_sign_in, wait_for)

HERE = Path(__file__).resolve().parent
desktop = None
service = None


def setUpModule():
    global desktop, service
    service, desktop = start_service_and_desktop()


def tearDownModule():
    close_all(desktop, service)


# Whether the page keeps its copy of the running entry on the device, which an offline load reads.
MIRRORED = """
if (!(await indexedDB.databases()).some((d) => d.name === 'qz-offline')) return false;
const db = await new Promise((ok, fail) => { const r = indexedDB.open('qz-offline');
  r.onsuccess = () => ok(r.result); r.onerror = () => fail(r.error); });
const value = await new Promise((ok, fail) => { const q = db.transaction('meta').objectStore('meta').get('activeSegment');
  q.onsuccess = () => ok(q.result); q.onerror = () => fail(q.error); });
db.close();
return !!value;
"""
WAITING = "The service cannot be reached: your choice waits and is sent when it can."


def api(method, path, body=None, token=None):
    return service_api(service.origin, method, path, body, token)


def instant(text):
    return datetime.datetime.fromisoformat(text.replace("Z", "+00:00"))


class MutterStandIn:
    """The stand-in in its own process; `poke` is a keyboard or pointer input."""

    def __init__(self):
        self.proc = subprocess.Popen([sys.executable, str(HERE / "mutter_idle_stand_in.py")], env=desktop.env)
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        wait_for(self.owned, what="the IdleMonitor stand-in on the bus")

    def owned(self):
        reply = self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "NameHasOwner", GLib.Variant("(s)", ("org.gnome.Mutter.IdleMonitor",)),
                                   GLib.VariantType("(b)"), Gio.DBusCallFlags.NONE, 5000, None)
        return reply.unpack()[0]

    def poke(self):
        self.bus.call_sync("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                           "com.orvella.test.IdleControl", "Poke", None, None, Gio.DBusCallFlags.NONE, 5000, None)

    def close(self):
        self.proc.terminate()
        self.proc.wait(10)
        wait_for(lambda: not self.owned(), what="the stand-in to leave the bus")


class AwayTest(unittest.TestCase):
    def setUp(self):
        desktop.set_profile(self.id())
        self.signup, self.token, self.ids = new_account(service.origin, "away", ("Deep work", "Reading"))
        self.stand_in = None
        self.session = None

    def tearDown(self):
        if self.session:
            self.session.quit()
        if self.stand_in:
            self.stand_in.close()
        desktop.env.pop("ORVELLA_IDLE_SOURCE", None)

    def open_shell(self, source):
        desktop.env["ORVELLA_IDLE_SOURCE"] = source
        self.session = Session(desktop)
        store_sign_in(self.session, service.origin, self.signup)
        # A threshold of two seconds, which the settings store holds in seconds.
        self.session.execute("localStorage.setItem('orvella.away', JSON.stringify({thresholdSeconds: 2}))")
        self.entry = api("POST", "time-tracking/start/", {"activity_id": self.ids["Deep work"]}, self.token)
        self.session.navigate(ORIGIN + "/track")
        self.session.wait(lambda: self.session.execute(
            "return !!document.querySelector('[data-slot=activity-tile][data-active=true]')"),
            "the running tile", timeout=30)

    def go_away_and_return(self, give_input):
        """Input now, then none until the shell notices the absence, then input again."""
        started = instant(self.entry["start_time"]).timestamp() * 1000
        give_input()
        self.session.wait(lambda: float(self.session.execute(
            "return document.documentElement.getAttribute('data-away') || 0")) >= started,
            "the shell to notice the user went away")
        give_input()
        self.session.wait(lambda: self.session.execute(
            "return !!document.querySelector('[data-testid=away-dialog]')"), "the return dialog")
        span = self.session.execute(
            "const s = document.querySelector('[data-slot=away-span]');"
            "return [s.dataset.from, s.dataset.to, document.querySelector('[data-testid=away-dialog] h2').textContent];")
        return instant(span[0]), instant(span[1]), span[2]

    def x11_input(self):
        subprocess.run(["xdotool", "mousemove_relative", "--", "5", "5"], env=desktop.env, check=True)

    def entries(self, *moments):
        days = sorted({m.astimezone(datetime.timezone.utc).date().isoformat() for m in moments})
        rows = {}
        for day in days:
            for e in api("GET", f"time-tracking/entries/by-date/?date={day}", token=self.token):
                rows[e["id"]] = e
        return sorted(rows.values(), key=lambda e: e["start_time"])

    def current(self):
        return api("GET", "time-tracking/current/", token=self.token)

    def test_keep_leaves_the_entry_running_with_the_x11_source(self):
        self.open_shell("x11")
        away_from, away_to, title = self.go_away_and_return(self.x11_input)
        self.assertRegex(title, r"^You were away \d+ min \(\d\d:\d\d–\d\d:\d\d\)$")
        self.assertLessEqual(away_from, away_to)
        self.session.screenshot("away-return-dialog")
        self.session.click("[data-slot=away-keep]")
        self.session.wait(lambda: not self.session.execute(
            "return !!document.querySelector('[data-testid=away-dialog]')"), "the dialog to close")
        current = self.current()
        self.assertEqual((current["id"], current["start_time"], current["is_active"]),
                         (self.entry["id"], self.entry["start_time"], True))

    def test_stop_and_restart_with_the_mutter_source(self):
        self.stand_in = MutterStandIn()
        self.open_shell("mutter")
        away_from, away_to, _ = self.go_away_and_return(self.stand_in.poke)
        self.session.click("[data-slot=away-restart]")
        self.session.click("[data-slot=away-stop]")
        wait_for(lambda: (self.current() or {}).get("id") not in (None, self.entry["id"]),
                 what="a new running entry")
        first = next(e for e in self.entries(away_from, away_to) if e["id"] == self.entry["id"])
        self.assertAlmostEqual(instant(first["end_time"]).timestamp(), away_from.timestamp(), delta=1)
        restarted = self.current()
        self.assertEqual(restarted["activity_id"], self.ids["Deep work"])
        self.assertGreaterEqual(instant(restarted["start_time"]), away_to - datetime.timedelta(seconds=1))

    def test_give_the_time_to_another_activity_splits_the_entry(self):
        self.open_shell("x11")
        away_from, away_to, _ = self.go_away_and_return(self.x11_input)
        self.session.click("[data-testid=away-dialog] [data-slot=activity-selector-trigger]")
        reading = "//*[@role='option'][.//*[@data-slot='choice-name' and text()='Reading']]"
        # The list shows once the selector's suggestion requests have answered.
        self.session.wait(lambda: self.session.execute(
            "return !!document.evaluate(arguments[0], document, null, 9, null).singleNodeValue;", reading),
            "Reading in the selector")
        option = self.session.cmd("POST", "/element", {"using": "xpath", "value": reading})
        self.session.cmd("POST", f"/element/{next(iter(option.values()))}/click", {})
        self.session.click("[data-slot=away-give]")
        wait_for(lambda: any(e["activity_id"] == self.ids["Reading"] for e in self.entries(away_from, away_to)),
                 what="the away time to go to Reading")
        rows = [(e["activity_id"], e["start_time"], e["end_time"]) for e in self.entries(away_from, away_to)]
        self.assertEqual([r[0] for r in rows], [self.ids["Deep work"], self.ids["Reading"], self.ids["Deep work"]])
        reading = rows[1]
        self.assertAlmostEqual(instant(reading[1]).timestamp(), away_from.timestamp(), delta=1)
        self.assertAlmostEqual(instant(reading[2]).timestamp(), away_to.timestamp(), delta=1)
        self.assertIsNone(rows[2][2], "the part after the return keeps running")

    def test_a_choice_that_waits_offline_survives_a_reload_and_is_sent_online(self):
        self.open_shell("x11")
        s = self.session
        s.wait(lambda: s.execute_async(MIRRORED)["value"], "the running entry kept on the device")
        s.execute("localStorage.setItem('qz_dev_force_offline', 'true')")
        s.navigate(ORIGIN + "/track")
        s.wait(lambda: s.execute("return !!document.querySelector('[data-slot=activity-tile][data-active=true]')"),
               "the running tile offline")
        away_from, away_to, _ = self.go_away_and_return(self.x11_input)
        s.click("[data-slot=away-stop]")
        waiting = "return document.querySelector('[data-slot=away-waiting]')?.textContent"
        s.wait(lambda: s.execute(waiting) == WAITING, "the choice to wait")

        s.navigate(ORIGIN + "/track")
        s.wait(lambda: s.execute(waiting) == WAITING, "the waiting choice after the reload")
        self.assertEqual(s.execute("return document.querySelector('[data-slot=away-span]').dataset.from"),
                         away_from.isoformat(timespec="milliseconds").replace("+00:00", "Z"))
        self.assertTrue(self.current()["is_active"], "nothing reached the service while offline")

        s.execute("localStorage.setItem('qz_dev_force_offline', 'false')")
        s.navigate(ORIGIN + "/track")
        # The stored choice goes once every edit of it has been sent.
        s.wait(lambda: s.execute("return localStorage.getItem('orvella.away.pending')") is None,
               "the waiting choice to be sent")
        self.assertIsNone(self.current())
        first = next(e for e in self.entries(away_from, away_to) if e["id"] == self.entry["id"])
        self.assertAlmostEqual(instant(first["end_time"]).timestamp(), away_from.timestamp(), delta=1)
        s.wait(lambda: not s.execute("return !!document.querySelector('[data-testid=away-dialog]')"),
               "the dialog to close once the choice is sent")


if __name__ == "__main__":
    unittest.main()
