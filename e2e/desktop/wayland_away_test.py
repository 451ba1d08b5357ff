"""The real shell on a real Wayland compositor (headless sway): away detection picks sway's
org_kde_kwin_idle by itself, the settings name it, a time without input followed by a key asks
what to do with it, and a start without a tray host warns of nothing."""

import datetime
import unittest

from harness import ORIGIN, Session, new_account, service_api, start_service_and_desktop, store_sign_in
from headless_sway import HeadlessSway

desktop = None
service = None
sway = None


def setUpModule():
    global desktop, service, sway
    service, desktop = start_service_and_desktop()
    sway = HeadlessSway()


def tearDownModule():
    if desktop:
        desktop.close()
    if sway:
        sway.close()
    if service:
        service.close()


def instant(text):
    return datetime.datetime.fromisoformat(text.replace("Z", "+00:00"))


class WaylandAwayTest(unittest.TestCase):
    def setUp(self):
        desktop.set_profile(self.id())
        sway.use_in(desktop.env)
        self.signup, self.token, self.ids = new_account(service.origin, "sway", ("Deep work",))
        self.session = Session(desktop)

    def tearDown(self):
        self.session.quit()

    def test_the_kde_idle_protocol_notices_the_absence_and_the_return(self):
        s = self.session
        store_sign_in(s, service.origin, self.signup)
        s.execute("localStorage.setItem('orvella.away', JSON.stringify({thresholdSeconds: 2}))")
        entry = service_api(service.origin, "POST", "time-tracking/start/",
                            {"activity_id": self.ids["Deep work"]}, self.token)
        s.navigate(ORIGIN + "/settings/general")
        s.wait(lambda: s.execute("return document.querySelector('[data-slot=away-source]')?.textContent") ==
               "Away detection: Wayland (org_kde_kwin_idle)", "the Wayland source in the settings", timeout=30)
        s.execute("document.querySelector('[data-slot=away-source]').scrollIntoView({block: 'center'})")
        s.screenshot("wayland-away-source-settings")

        started = instant(entry["start_time"]).timestamp() * 1000
        sway.key()
        s.wait(lambda: float(s.execute("return document.documentElement.getAttribute('data-away') || 0")) >= started,
               "sway to report the user idle", timeout=30)
        sway.key()
        s.wait(lambda: s.execute("return !!document.querySelector('[data-testid=away-dialog]')"), "the return dialog")
        title = s.execute("return document.querySelector('[data-testid=away-dialog] h2').textContent")
        self.assertRegex(title, r"^You were away \d+ min \(\d\d:\d\d–\d\d:\d\d\)$")
        span = s.execute("const e = document.querySelector('[data-slot=away-span]');"
                         "return [e.dataset.from, e.dataset.to];")
        # Backdated: the absence began at the last input, two seconds before sway said idle.
        self.assertGreaterEqual((instant(span[1]) - instant(span[0])).total_seconds(), 2)

        log = (desktop.root / f"driver-{s.port}.log").read_bytes().decode(errors="replace")
        self.assertNotIn("gtk_widget_get_scale_factor", log)


if __name__ == "__main__":
    unittest.main()
