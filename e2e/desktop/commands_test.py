"""Commands for the running shell from a second process, as a key binding runs them: each acts on
the service through the open window and prints what it did."""

import subprocess
import unittest

from harness import (ORIGIN, ORVELLA, Session, close_all, new_account, service_api, start_service_and_desktop,
                     store_sign_in, wait_for)
from service_address_test import click, exists, type_into

desktop = None
service = None


def setUpModule():
    global desktop, service
    service, desktop = start_service_and_desktop()


def tearDownModule():
    close_all(desktop, service)


def api(method, path, body=None, token=None):
    return service_api(service.origin, method, path, body, token)


def orvella(*args):
    done = subprocess.run([str(ORVELLA), *args], env=desktop.env, capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout.strip(), done.stderr.strip()


class CommandLineTest(unittest.TestCase):
    def setUp(self):
        desktop.set_profile(self.id())
        signup, self.token, self.ids = new_account(service.origin, "keys", ("Deep work", "Reading"))
        self.email = signup["user"]["email"]
        # Under automation a shell stays off the bus unless told: this one must be reachable.
        desktop.env["ORVELLA_AUTOMATION_UNIQUE"] = "1"
        self.session = Session(desktop)
        store_sign_in(self.session, service.origin, signup)
        self.session.navigate(ORIGIN + "/track")
        self.session.wait(lambda: self.session.execute(
            "return !!document.querySelector('[data-slot=activity-tile][title=\"Deep work\"]')"),
            "the track page", timeout=30)

    def tearDown(self):
        self.session.quit()
        desktop.env.pop("ORVELLA_AUTOMATION_UNIQUE", None)

    def running(self):
        entry = api("GET", "time-tracking/current/", token=self.token)
        return entry["activity_id"] if entry and entry.get("is_active") else None

    def test_switch_toggle_and_stop_act_on_the_service_and_say_what_they_did(self):
        self.assertEqual(orvella("--switch", "deep WORK"), (0, "Started Deep work", ""))
        wait_for(lambda: self.running() == self.ids["Deep work"], what="the service to run Deep work")
        self.assertEqual(orvella("--switch", "Reading"), (0, "Switched from Deep work to Reading", ""))
        wait_for(lambda: self.running() == self.ids["Reading"], what="the service to run Reading")
        self.assertEqual(orvella("--toggle"), (0, "Stopped Reading", ""))
        wait_for(lambda: self.running() is None, what="the service to stop")
        # Toggling again starts the activity that ran last.
        self.assertEqual(orvella("--toggle"), (0, "Started Reading", ""))
        wait_for(lambda: self.running() == self.ids["Reading"], what="the service to run Reading again")
        self.assertEqual(orvella("--stop"), (0, "Stopped Reading", ""))
        wait_for(lambda: self.running() is None, what="the service to stop again")
        self.assertEqual(orvella("--stop"), (0, "Nothing was running", ""))

    def test_a_command_sent_before_the_page_listens_is_answered_once_it_does(self):
        # While the page loads again, its command listener (in a chunk of its own, loaded after
        # the board) is not there yet; the command that comes meanwhile is carried out once it is.
        self.session.execute("location.reload()")
        pending = subprocess.Popen([str(ORVELLA), "--switch", "Deep work"], env=desktop.env, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        try:
            out, err = pending.communicate(timeout=60)
        finally:
            if pending.poll() is None:
                pending.kill()
        self.assertEqual((pending.returncode, out.strip(), err.strip()), (0, "Started Deep work", ""))
        wait_for(lambda: self.running() == self.ids["Deep work"], what="the service to run Deep work")

    def test_a_command_that_cannot_be_done_fails_with_the_reason(self):
        self.assertEqual(orvella("--switch", "Gardening"), (1, "", 'orvella: No activity is named "Gardening"'))
        self.assertEqual(orvella("--show"), (0, "Showing the Orvella window", ""))
        self.assertIsNone(self.running())


    def test_a_key_grabbed_on_x11_toggles_tracking(self):
        # The key as the settings keep it; the settings page shows it once the shell has grabbed it.
        self.session.execute("localStorage.setItem('orvella.away', JSON.stringify({toggleKey: '<Ctrl><Alt>t'}))")
        self.session.navigate(ORIGIN + "/settings/general")
        self.session.wait(lambda: self.session.execute(
            "const i = document.querySelector('[data-slot=key-toggleKey]');"
            "return !!i && i.value === '<Ctrl><Alt>t' && !i.parentElement.querySelector('.text-destructive');"),
            "the grabbed key in the settings", timeout=30, shot="keys-settings")
        self.assertIn("grabbed by Orvella (X11)",
                      self.session.execute("return document.querySelector('[data-slot=keys-mode]').textContent"))
        api("POST", "time-tracking/start/", {"activity_id": self.ids["Reading"]}, self.token)
        self.session.wait(lambda: self.session.execute(
            "return document.querySelector('[data-slot=keys-mode]') !== null") and self.running() is not None,
            "Reading to run")
        subprocess.run(["xdotool", "key", "ctrl+alt+t"], env=desktop.env, check=True)
        wait_for(lambda: self.running() is None, what="the key to stop Reading")


class NoInstanceTest(unittest.TestCase):
    def test_a_command_without_a_running_shell_says_so(self):
        self.assertEqual(orvella("--toggle"), (1, "", "orvella: Orvella is not running"))


if __name__ == "__main__":
    unittest.main()
