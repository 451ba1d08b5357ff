"""The tracking board as Orca reads it in the real shell: the AT-SPI tree of WebKitGTK's page gives
each tile one name (activity, state, time, goal), each menu button its activity and expanded state,
and a start, a switch and a stop each reach the screen reader once through the live region."""

import re
import unittest
import uuid

import atspi
from harness import (ORIGIN, Session, close_all, command_name, descendants, start_service_and_desktop,
                     store_sign_in)

desktop = None
service = None

TILE = '[data-slot=activity-tile][title="{}"]'


def setUpModule():
    global desktop, service
    service, desktop = start_service_and_desktop()
    atspi.enable(desktop)


def tearDownModule():
    close_all(desktop, service)


def confirmed(session, path):
    """Whether the page's read of the running entry after its last `path` request has come back."""
    return session.execute(
        "const all = performance.getEntriesByType('resource');"
        "const sent = all.filter((r) => r.name.includes(arguments[0])).pop();"
        "return !!sent && all.some((r) => r.name.includes('/time-tracking/current/')"
        " && r.startTime >= sent.responseEnd && r.responseEnd > 0);", path)


class AtspiBoardTest(unittest.TestCase):
    def setUp(self):
        desktop.set_profile(self.id())
        signup = service.sign_up(f"atspi.{uuid.uuid4().hex[:10]}@example.com")
        self.token = signup["tokens"]["access"]
        self.ids = {}
        for name, goal in (("Reading", {"goalType": "maximum", "periodType": "daily", "targetMinutes": 120,
                                        "customSchedule": None}), ("Cooking", None)):
            self.ids[name] = service.api("POST", "activities/", {
                "name": name, "icon": None, "icon_color": None, "parent_id": None, "trackable": True,
                "assignments": [], "goal": goal}, self.token)["id"]
        self.session = Session(desktop)
        store_sign_in(self.session, service.origin, signup)
        self.session.navigate(ORIGIN + "/track")
        self.session.wait(lambda: self.session.execute(
            "return !!document.querySelector(arguments[0])", TILE.format("Cooking")), "the board", timeout=30)
        shells = [pid for pid in descendants(self.session.driver.pid) if command_name(pid) == "orvella"]
        self.assertEqual(len(shells), 1, shells)
        self.shell = shells[0]
        self.app = atspi.application(pid=self.shell)

    def tearDown(self):
        self.session.quit()

    def board(self):
        groups = atspi.find_all(self.app, "panel", "Activity tiles")
        return groups[0] if groups else None

    def running(self):
        entry = service.api("GET", "time-tracking/current/", token=self.token)
        return entry["activity_id"] if entry and entry.get("is_active") else None

    def test_tiles_and_menu_buttons_read_as_one_name_each_with_the_menu_state(self):
        reading = atspi.wait_for_node(self.board, "push button", "Reading, maximum 2 hours")
        self.assertNotIn("pressed", atspi.states(reading))
        board = self.board()
        self.assertEqual(len(atspi.find_all(board, "push button", "Cooking")), 1)
        # Neither a combo box nor a button without state: a push button that says whether it is open.
        self.assertEqual(atspi.find_all(board, "combo box"), [])
        options = atspi.find_all(board, "push button", "Options for Reading")
        self.assertEqual(len(options), 1)
        self.assertIn("expandable", atspi.states(options[0]))
        self.assertNotIn("expanded", atspi.states(options[0]))

        # Shift+F10 on the tile opens its menu; Escape closes it.
        self.session.execute(
            "const tile = document.querySelector(arguments[0]); tile.focus();"
            "tile.dispatchEvent(new KeyboardEvent('keydown', { key: 'F10', shiftKey: true, bubbles: true }));",
            TILE.format("Reading"))
        atspi.wait(lambda: "expanded" in atspi.states(options[0]), what="the menu button to say it is open")
        menu = atspi.wait_for_node(lambda: self.app, "menu")
        self.assertEqual([atspi.name(n) for n in atspi.find_all(menu, "menu item")], ["Edit", "Statistics", "Delete"])
        self.session.execute(
            "document.activeElement.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));")
        atspi.wait(lambda: "expanded" not in atspi.states(options[0]), what="the menu button to say it is closed")
        atspi.wait(lambda: "focused" in atspi.states(reading), what="the focus back on the tile")

    def test_start_switch_and_stop_are_announced_once_each(self):
        atspi.wait_for_node(self.board, "push button", "Cooking")
        heard = atspi.Announcements()
        try:
            self.session.click(TILE.format("Reading"))
            heard.wait_for("Started Reading")
            self.session.wait(lambda: self.running() == self.ids["Reading"], "the service to run Reading")
            self.session.wait(lambda: confirmed(self.session, "/time-tracking/start/"), "the start's confirmation")
            # The running tile's name says so, in minutes.
            atspi.wait_for_node(self.board, "push button", re.compile(
                r"^Reading, running(, less than a minute|, \d+ minutes?)?, maximum 2 hours$"))
            # Seconds tick on the tile without a word.
            self.session.wait(lambda: int(self.session.execute(
                "return document.querySelector(arguments[0]).getAttribute('data-tracked-seconds')",
                TILE.format("Reading"))) >= 3, "three seconds on the running tile")
            atspi.pump()
            self.assertEqual(heard.said, ["Started Reading"])

            self.session.click(TILE.format("Cooking"))
            heard.wait_for("Switched from Reading to Cooking")
            self.session.wait(lambda: self.running() == self.ids["Cooking"], "the service to run Cooking")
            self.session.wait(lambda: confirmed(self.session, "/time-tracking/switch/"), "the switch's confirmation")
            self.session.click(TILE.format("Cooking"))
            heard.wait_for("Stopped Cooking")
            self.session.wait(lambda: self.running() is None, "the service to stop")
            atspi.pump()
            self.assertEqual(heard.said, ["Started Reading", "Switched from Reading to Cooking", "Stopped Cooking"])
        finally:
            heard.close()


if __name__ == "__main__":
    unittest.main()
