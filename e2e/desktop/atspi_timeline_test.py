"""What a screen reader finds in the real shell window (WebKitGTK's accessibility tree over AT-SPI):
the day timeline's entries, gap, "Now" line and boundary sliders, the announcement of a boundary
moved by keyboard, and the icon picker's cells named in words."""

import datetime
import unittest

from atspi import (Announcements, accessible_env, application, document, find, find_all, name, states, text, value_text,
                   wait)
from harness import (ORIGIN, Session, close_all, command_name, descendants, new_account, start_service_and_desktop,
                     store_sign_in)

desktop = None
service = None

ARROW_DOWN = "\ue015"


def setUpModule():
    global desktop, service
    service, desktop = start_service_and_desktop()
    desktop.env = accessible_env(desktop.env)


def tearDownModule():
    close_all(desktop, service)


def clock(day, hour, minute, seconds=False):
    """A local clock time as the page writes it in English: "3:55 PM", "3:55:00 PM"."""
    moment = datetime.datetime.combine(day, datetime.time(hour, minute))
    pattern = "%I:%M:%S %p" if seconds else "%I:%M %p"
    return moment.strftime(pattern).lstrip("0")


class AtspiTimelineTest(unittest.TestCase):
    def setUp(self):
        desktop.set_profile(self.id())
        self.signup, self.token, ids = new_account(service.origin, "atspi", ["Cooking", "Reading", "Walk"])
        # A finished day, so the test reads the same whatever the hour: Walk, a gap, then Cooking
        # and Reading sharing a boundary at 3:55 PM.
        self.day = datetime.date.today() - datetime.timedelta(days=1)
        for activity, start, end in (("Walk", (13, 0), (14, 0)), ("Cooking", (15, 0), (15, 55)),
                                     ("Reading", (15, 55), (16, 30))):
            service.api("POST", "time-tracking/create-entry/", {
                "activity_id": ids[activity], "start_time": self.instant(*start), "end_time": self.instant(*end)},
                self.token)
        self.session = Session(desktop)
        store_sign_in(self.session, service.origin, self.signup)
        shell = next(p for p in descendants(self.session.driver.pid) if command_name(p) == "orvella")
        self.app = application(pid=shell)

    def tearDown(self):
        self.session.quit()

    def instant(self, hour, minute):
        local = datetime.datetime.combine(self.day, datetime.time(hour, minute)).astimezone()
        return local.astimezone(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S.000Z")

    def open(self, path, ready_selector):
        self.session.navigate(ORIGIN + path)
        self.session.wait(lambda: self.session.execute(f"return !!document.querySelector({ready_selector!r})"),
                          what=f"{ready_selector} on {path}", timeout=30)
        return document(self.app)

    def test_timeline_entries_gap_now_and_sliders(self):
        page = self.open(f"/history?date={self.day.isoformat()}", "[data-slot=timeline-entry]")
        strip = wait(lambda: find(page, "list", "Time entries"), what="the list of time entries")

        items = wait(lambda: len(find_all(strip, "list item")) == 4 and find_all(strip, "list item"),
                     what="three entries and a gap")
        names = [name(item) for item in items]
        span = f"{clock(self.day, 15, 55, True)} - {clock(self.day, 16, 30, True)}"
        self.assertEqual(names[0], f"Reading, {span}, 35m 0s")
        self.assertTrue(names[1].startswith("Cooking, "), names)
        # The gap reads its words and its length, as Chromium's tree has it.
        gap_text = " ".join(text(n) for n in find_all(items[2], predicate=lambda n: bool(text(n))))
        self.assertIn("No Time Tracked", gap_text)
        self.assertIn("1h 0m 0s", gap_text)
        # The activity's name is in the entry itself, not only in its label.
        self.assertTrue(find(items[0], predicate=lambda n: text(n) == "Reading"), "no text node 'Reading'")

        # Each entry's menu is a button that says whether its menu is open, not a combo box.
        self.assertEqual(find_all(strip, "combo box"), [])
        actions = find(items[0], "push button", "Actions for Reading")
        self.assertIsNotNone(actions)
        self.assertIn("expandable", states(actions))

        slider = find(page, "slider", "Move the boundary between Cooking and Reading")
        self.assertIsNotNone(slider)
        self.assertEqual(value_text(slider), f"Boundary between Cooking and Reading, {clock(self.day, 15, 55)}")

        heard = Announcements()
        try:
            self.session.execute("document.querySelector('[data-slot=drag-handle][data-place=between]').focus()")
            self.session.cmd("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": [
                {"type": "keyDown", "value": ARROW_DOWN}, {"type": "keyUp", "value": ARROW_DOWN}]}]})
            moved = f"Boundary between Cooking and Reading, {clock(self.day, 15, 54)}"
            self.assertEqual(heard.wait_for(moved), "polite")
            wait(lambda: value_text(find(page, "slider", "Move the boundary between Cooking and Reading")) == moved,
                 what="the slider's new value")
            self.session.screenshot("timeline-focused-slider")
        finally:
            heard.close()

        today = self.open(f"/history?date={datetime.date.today().isoformat()}", "[data-slot=now-line]")
        wait(lambda: find(today, predicate=lambda n: text(n).startswith("Now ")), what='the "Now" line')

    def test_icon_picker_cells_are_named_in_words(self):
        self.open("/settings/activities", "[data-slot=activity-tree], main")
        self.session.wait(lambda: self.session.execute(
            "const b = [...document.querySelectorAll('button')].find((x) => /Add Activity|New Activity/i"
            ".test(x.textContent)); if (b) b.click(); return !!b;"), what="the add button")
        self.session.wait(lambda: self.session.execute(
            "const f = document.querySelector('[data-testid=activity-form]');"
            "const b = f && [...f.querySelectorAll('button')].find((x) => x.getAttribute('aria-labelledby')"
            " && document.getElementById(x.getAttribute('aria-labelledby')).textContent.trim() === 'Icon');"
            "if (b) b.click(); return !!b;"), what="the form's icon button")
        page = document(self.app)
        smileys = wait(lambda: find(page, "list box", "Smileys"), what="the Smileys grid")
        wait(lambda: find(smileys, name_is="grinning face"), what="the first smiley named by its CLDR name")

        search = self.session.find("[data-slot=icon-picker] input[type=search]")
        self.session.cmd("POST", f"/element/{search}/value", {"text": "cook"})
        emojis = wait(lambda: find(page, "list box", "Emojis"), what="the emoji results")
        wait(lambda: find(emojis, name_is="cook"), what="the cook emoji named by its CLDR name")
        icons = wait(lambda: find(page, "list box", "Icons"), what="the icon results")
        wait(lambda: find(icons, name_is="Cooking"), what="the cooking icon named in words")
        self.session.screenshot("picker-search")


if __name__ == "__main__":
    unittest.main()
