"""Tracking with "Force offline" on in the real shell: the switches are kept on the device and reach
the real service once the app is back online, through the requests the shell's own origin makes
(each preflighted by CORS), also when the access token ran out meanwhile."""

import datetime
import re
import unittest
import urllib.error
import uuid

from harness import ORIGIN, Service, Session, close_all, start_service_and_desktop, store_sign_in

desktop = None
service = None

ACTIVITIES = ("Deep work", "Reading", "Walk")

# The device's offline journal as the page keeps it. The database is read only once the app has
# opened it, so that this never creates it first and robs the app of its upgrade.
READ_JOURNAL = """
if (!(await indexedDB.databases()).some((d) => d.name === 'qz-offline')) return null;
const db = await new Promise((ok, fail) => { const r = indexedDB.open('qz-offline');
  r.onsuccess = () => ok(r.result); r.onerror = () => fail(r.error); });
const all = (store) => new Promise((ok, fail) => { const q = db.transaction(store).objectStore(store).getAll();
  q.onsuccess = () => ok(q.result); q.onerror = () => fail(q.error); });
const out = { segments: await all('segments'), meta: Object.fromEntries((await all('meta')).map((m) => [m.key, m.value])) };
db.close();
return out;
"""

STATUS_LINE = "const s = document.querySelector('[data-slot=offline-status]'); return s ? s.textContent : null;"
OFFLINE_PENDING = re.compile(r"^Offline — (\d+) changes? saved on this device, will sync when you’re back online\.$")


def setUpModule():
    global desktop, service
    service, desktop = start_service_and_desktop()


def tearDownModule():
    close_all(desktop, service)


class OfflineTracking(unittest.TestCase):
    """A signed-in profile with three activities, "Deep work" running on the service."""

    def service(self):
        return service

    def setUp(self):
        self.svc = self.service()
        self.profile = self.id()
        desktop.set_profile(self.profile)
        self.started = datetime.datetime.now(datetime.timezone.utc)
        signup = self.svc.sign_up(f"offline.{uuid.uuid4().hex[:10]}@example.com")
        self.token = signup["tokens"]["access"]
        self.ids = {name: self.svc.create_activity(self.token, name) for name in ACTIVITIES}
        self.first = self.svc.api("POST", "time-tracking/start/", {"activity_id": self.ids["Deep work"]}, self.token)
        self.session = Session(desktop)
        self.addCleanup(lambda: self.session.quit())
        store_sign_in(self.session, self.svc.origin, signup)
        self.session.navigate(ORIGIN + "/track")
        self.wait_running("Deep work")
        # The device has its copy of the running entry, which the first offline switch closes.
        self.session.wait(lambda: (self.journal() or {}).get("meta", {}).get("activeSegment", {}).get("server_id")
                          == self.first["id"], "the running entry mirrored on the device")

    # What the page shows and keeps.

    def journal(self):
        answer = self.session.execute_async(READ_JOURNAL)
        self.assertTrue(answer["ok"], answer)
        return answer["value"]

    def tile(self, name, attribute):
        return self.session.execute(
            "const t = document.querySelector(`[data-slot=activity-tile][data-activity-id=\"${arguments[0]}\"]`);"
            "return t ? t.getAttribute(arguments[1]) : null;", self.ids[name], attribute)

    def wait_running(self, name):
        self.session.wait(lambda: self.tile(name, "data-active") == "true", f"the {name} tile to run", timeout=30)

    def status_line(self):
        return self.session.execute(STATUS_LINE)

    def pending_shown(self):
        """The count of the offline status line, or None when it does not say the app is offline."""
        match = OFFLINE_PENDING.match(self.status_line() or "")
        return int(match.group(1)) if match else None

    # What the user does.

    def open_in_sidebar(self, label):
        self.session.click(f"nav[aria-label=Main] a[aria-label=\"{label}\"]")

    def set_force_offline(self, on):
        self.open_in_sidebar("Settings")
        self.session.wait(lambda: self.session.execute("return !!document.querySelector('a[href=\"/settings/developer\"]')"),
                          "the Developer entry of the settings")
        self.session.click("a[href=\"/settings/developer\"]")
        switch = "[data-testid=force-offline-switch]"
        self.session.wait(lambda: self.session.execute(f"return !!document.querySelector('{switch}')"),
                          "the Force offline switch")
        wanted = "checked" if on else "unchecked"
        if self.session.execute(f"return document.querySelector('{switch}').dataset.state") != wanted:
            self.session.click(switch)
        self.session.wait(lambda: self.session.execute(f"return document.querySelector('{switch}').dataset.state")
                          == wanted, f"Force offline {wanted}")

    def switch_to(self, name):
        self.session.click(f"[data-slot=activity-tile][data-activity-id=\"{self.ids[name]}\"]")
        self.wait_running(name)

    def switch_twice_offline(self):
        """Force offline on, then Reading and Walk, as a user taps them."""
        self.syncs_before = len(self.svc.requests("POST", "time-tracking/sync-offline/"))
        self.set_force_offline(True)
        self.open_in_sidebar("Track")
        self.switch_to("Reading")
        # A switch within a second of the previous offline one only corrects it; wait on the page's
        # own clock until Reading has run long enough to stay an entry of its own.
        self.session.wait(lambda: int(self.tile("Reading", "data-tracked-seconds") or 0) >= 2,
                          "Reading to run two seconds")
        self.switch_to("Walk")
        names = {v: k for k, v in self.ids.items()}

        def kept():
            return sorted((names[s["activity_scoped_id"]], s["end_time"] is None) for s in self.journal()["segments"])

        # Deep work's end is kept too when the switch found its mirror; either way Reading is closed, Walk open.
        expected = ([("Reading", False), ("Walk", True)], [("Deep work", False), ("Reading", False), ("Walk", True)])
        self.session.wait(lambda: kept() in expected, "Walk's open segment in the journal")
        self.pending = len(kept())
        self.session.wait(lambda: self.pending_shown() == self.pending, "the offline status line with the pending count")
        self.session.screenshot(f"{self.profile}-offline")
        self.assertEqual(self.svc.requests("POST", "time-tracking/sync-offline/")[self.syncs_before:], [])

    # What the service holds.

    def service_entries(self, token):
        """The user's entries on every day the test touched, oldest first."""
        seen = {}
        day, last = self.started.date(), datetime.datetime.now(datetime.timezone.utc).date() + datetime.timedelta(days=1)
        while day <= last:
            for entry in self.svc.api("GET", f"time-tracking/entries/by-date/?date={day.isoformat()}", token=token):
                seen[entry["id"]] = entry
            day += datetime.timedelta(days=1)
        return sorted(seen.values(), key=lambda e: e["start_time"])

    def assert_synced(self, token):
        """Both switches are on the service, Walk the running one; the page shows it and kept nothing."""
        def on_service():
            current = self.svc.api("GET", "time-tracking/current/", token=token)
            return current and current.get("is_active") and current["activity_id"] == self.ids["Walk"]

        try:
            self.session.wait(on_service, "Walk to run on the service", timeout=20, shot=f"{self.profile}-not-synced")
        except AssertionError as error:
            path = "time-tracking/sync-offline/"
            raise AssertionError(f"{error}; the service answered {path} preflights "
                                 f"{self.svc.requests('OPTIONS', path)}, posts {self.svc.requests('POST', path)}") from None
        names = {v: k for k, v in self.ids.items()}
        entries = [(names[e["activity_id"]], e["end_time"] is None) for e in self.service_entries(token)]
        self.assertEqual(entries, [("Deep work", False), ("Reading", False), ("Walk", True)])
        self.session.wait(lambda: self.journal()["segments"] == [], "the device's journal to empty")
        self.assertIsNone(self.pending_shown())
        self.open_in_sidebar("Track")
        self.wait_running("Walk")
        self.assertIn(200, self.svc.requests("POST", "time-tracking/sync-offline/")[self.syncs_before:])
        self.session.screenshot(f"{self.profile}-synced")


class BackOnlineTest(OfflineTracking):
    def test_turning_force_offline_off_syncs_both_switches(self):
        self.switch_twice_offline()
        self.set_force_offline(False)
        self.assert_synced(self.token)

    def test_switches_survive_a_restart_and_sync_after_it(self):
        self.switch_twice_offline()
        self.session.quit()
        # The same profile: the shell starts again on what the device kept, still forced offline,
        # and its start page forwards to tracking.
        desktop.set_profile(self.profile)
        self.session = Session(desktop)
        self.session.wait(lambda: self.session.url() == ORIGIN + "/track", "the start page to forward to /track")
        self.wait_running("Walk")
        self.session.wait(lambda: self.pending_shown() == self.pending, "the offline status line after the restart")
        self.set_force_offline(False)
        self.assert_synced(self.token)


ACCESS_MINUTES = 1


class ExpiredTokenTest(OfflineTracking):
    """The access token runs out, as the service sees it, while the app is forced offline."""

    @classmethod
    def setUpClass(cls):
        # Its own service: the clock moved forward here must not reach the other tests.
        cls.own = Service("--access-token-minutes", str(ACCESS_MINUTES))

    @classmethod
    def tearDownClass(cls):
        cls.own.close()

    def service(self):
        return self.own

    def test_back_online_refreshes_the_token_and_syncs(self):
        self.switch_twice_offline()
        old = self.session.execute("return localStorage.getItem('access_token')")
        self.svc.api("POST", "dev/clock/advance/", {"milliseconds": (ACCESS_MINUTES * 60 + 5) * 1000})
        with self.assertRaises(urllib.error.HTTPError) as refused:
            self.svc.api("GET", "auth/profile/", token=old)
        self.assertEqual(refused.exception.code, 401, "the service still takes the old token")
        self.session.execute("window.__expired = 0;"
                             "addEventListener('auth:session-expired', () => { window.__expired += 1; });")

        self.set_force_offline(False)
        def refreshed():
            token = self.session.execute("return localStorage.getItem('access_token')")
            return token if token and token != old else None

        new = self.session.wait(refreshed, "a refreshed access token")
        self.assert_synced(new)
        # Still signed in: no expiry, the page where the user left it, the profile readable.
        self.assertEqual(self.session.execute("return window.__expired"), 0)
        self.assertEqual(self.session.execute("return location.pathname"), "/track")
        self.assertIn(200, self.svc.requests("POST", "token/refresh/"))
        self.assertIn("user", self.svc.api("GET", "auth/profile/", token=new))


if __name__ == "__main__":
    unittest.main()
