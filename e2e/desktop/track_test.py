"""The tracking board in the real shell: a tap on a tile starts the activity on the service and a
second tap stops it."""

import unittest
import uuid

from harness import (ORIGIN, Session, close_all, service_api, start_confirmed, start_service_and_desktop, store_sign_in,
                     wait_for)

desktop = None
service = None


def setUpModule():
    global desktop, service
    service, desktop = start_service_and_desktop()


def tearDownModule():
    close_all(desktop, service)


def api(method, path, body=None, token=None):
    return service_api(service.origin, method, path, body, token)


class TrackBoardTest(unittest.TestCase):
    def setUp(self):
        desktop.set_profile(self.id())
        email = f"board.{uuid.uuid4().hex[:10]}@example.com"
        signup = api("POST", "auth/signup/", {
            "email": email, "password": "correct-horse-1", "password_confirm": "correct-horse-1",
            "turnstile_token": "e2e-stand-in", "timezone": "UTC", "registration_source": "desktop"})
        self.token = signup["tokens"]["access"]
        self.activity = api("POST", "activities/", {
            "name": "Deep work", "icon": None, "icon_color": None, "parent_id": None, "trackable": True,
            "assignments": [], "goal": None}, self.token)["id"]
        self.session = Session(desktop)
        # A stored session pointed at the test's service, as a previous sign-in would leave it.
        store_sign_in(self.session, service.origin, signup)
        self.session.navigate(ORIGIN + "/track")

    def tearDown(self):
        self.session.quit()

    def tile_state(self):
        return self.session.execute(
            "const t = document.querySelector('[data-slot=activity-tile][title=\"Deep work\"]');"
            "return t ? t.getAttribute('data-active') : null;")

    def click_tile(self):
        element = self.session.cmd("POST", "/element", {
            "using": "css selector", "value": "[data-slot=activity-tile][title=\"Deep work\"]"})
        self.session.cmd("POST", f"/element/{next(iter(element.values()))}/click", {})

    def running_activity(self):
        entry = api("GET", "time-tracking/current/", token=self.token)
        return entry["activity_id"] if entry and entry.get("is_active") else None

    def test_a_tap_starts_and_a_second_tap_stops(self):
        wait_for(lambda: self.tile_state() == "false", timeout=30, what="the Deep work tile")
        self.click_tile()
        wait_for(lambda: self.tile_state() == "true", what="the tile to show it runs")
        wait_for(lambda: self.running_activity() == self.activity, what="the service to run Deep work")
        # The running tile counts on from the shared clock.
        wait_for(lambda: int(self.session.execute(
            "return document.querySelector('[data-slot=activity-tile][data-active=true]')"
            ".getAttribute('data-tracked-seconds')")) >= 2, timeout=10, what="the running time to advance")
        wait_for(lambda: start_confirmed(self.session), what="the start's confirmation read")
        self.click_tile()
        wait_for(lambda: self.tile_state() == "false", what="the tile to show it stopped")
        wait_for(lambda: self.running_activity() is None, what="the service to stop")


if __name__ == "__main__":
    unittest.main()
