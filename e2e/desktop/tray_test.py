"""The tray menu over D-Bus, as a notification-area host reads it: it follows a switch made on
another device, and switching and stopping from it reach the service."""

import os
import re
import signal
import unittest

from harness import (ORIGIN, Session, TrayWatcher, new_account, service_api, start_service_and_desktop, store_sign_in,
                     wait_for)

desktop = None
service = None
watcher = None


def setUpModule():
    global desktop, service, watcher
    service, desktop = start_service_and_desktop()
    watcher = TrayWatcher()


def tearDownModule():
    if watcher:
        watcher.close()
    if desktop:
        desktop.close()
    if service:
        service.close()


def api(method, path, body=None, token=None):
    return service_api(service.origin, method, path, body, token)


class TraySwitchTest(unittest.TestCase):
    def setUp(self):
        desktop.set_profile(self.id())
        signup, self.token, self.ids = new_account(service.origin, "tray", ("Deep work", "Reading", "Sleep"))
        # A history, so that the recent list has something to offer.
        for name in ("Sleep", "Reading"):
            api("POST", "time-tracking/start/", {"activity_id": self.ids[name]}, self.token)
        api("POST", "time-tracking/stop/", {}, self.token)
        seen = len(watcher.items)
        self.session = Session(desktop)
        self.item = watcher.wait_for_item(after=seen)
        store_sign_in(self.session, service.origin, signup)
        self.session.navigate(ORIGIN + "/track")

    def tearDown(self):
        self.session.quit()

    def labels(self):
        return [label.replace("_", "") for _, label in watcher.menu(self.item)[0]]

    def running(self):
        entry = api("GET", "time-tracking/current/", token=self.token)
        return entry["activity_id"] if entry and entry.get("is_active") else None

    def test_the_menu_follows_another_device_and_switches_and_stops(self):
        wait_for(lambda: self.labels()[:1] == ["Not tracking"], timeout=30, what="the signed-in menu")
        # Another device starts Deep work: the live channel brings it to the menu.
        api("POST", "time-tracking/start/", {"activity_id": self.ids["Deep work"]}, self.token)
        wait_for(lambda: re.fullmatch(r"Deep work · 0:0\d", self.labels()[0] or ""), what="Deep work in the menu")
        wait_for(lambda: "Reading" in self.labels(), what="Reading among the choices")
        labels = self.labels()
        self.assertEqual(labels[1], "Stop")
        self.assertEqual(labels[-3:], ["Show", "Hide", "Quit"])
        self.assertNotIn("Deep work", labels[2:-3], "the running activity is not offered again")
        self.assertLessEqual(len(labels[2:-3]), 8)
        watcher.picture(self.item, "tray-menu", desktop.env)
        watcher.click(self.item, "Reading")
        wait_for(lambda: self.running() == self.ids["Reading"], what="the service to run Reading")
        wait_for(lambda: self.labels()[0].startswith("Reading · "), what="Reading in the menu")
        watcher.click(self.item, "Stop")
        wait_for(lambda: self.running() is None, what="the service to stop")
        wait_for(lambda: self.labels()[0] == "Not tracking", what="the menu to show nothing runs")
        self.assertNotIn("Stop", self.labels())


class SignalTest(unittest.TestCase):
    def test_an_end_by_signal_removes_the_tray_folder(self):
        desktop.set_profile(self.id())
        tmp = desktop.root / "tmp-signal"
        tmp.mkdir(exist_ok=True)
        for number in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=number.name):
                desktop.env["TMPDIR"] = str(tmp)
                try:
                    seen = len(watcher.items)
                    proc = desktop.start_shell()
                    watcher.wait_for_item(after=seen)
                finally:
                    desktop.env.pop("TMPDIR")
                self.assertEqual(len(list(tmp.glob("orvella-tray-*"))), 1)
                os.kill(proc.pid, number)
                self.assertEqual(proc.wait(15), 0, proc.stderr.read().decode())
                self.assertEqual(list(tmp.glob("orvella-tray-*")), [])


if __name__ == "__main__":
    unittest.main()
