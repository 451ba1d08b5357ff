"""The Data page's export in the real shell: the file the page hands over as a download opens the
shell's save dialog instead of vanishing into a folder; cancelling it leaves the page working."""

import unittest
import uuid

from harness import ORIGIN, ORVELLA, Desktop, Session, service_api, store_sign_in, wait_for
from signin_test import SERVER, Service

desktop = None
service = None


def setUpModule():
    global desktop, service
    if not ORVELLA.exists() or not SERVER.exists():
        raise unittest.SkipTest("the shell or the service is not built")
    service = Service()
    desktop = Desktop()


def tearDownModule():
    if desktop:
        desktop.close()
    if service:
        service.close()


class ExportSaveDialogTest(unittest.TestCase):
    def setUp(self):
        desktop.set_profile(self.id())
        email = f"data.{uuid.uuid4().hex[:10]}@example.com"
        self.signup = service_api(service.origin, "POST", "auth/signup/", {
            "email": email, "password": "correct-horse-1", "password_confirm": "correct-horse-1",
            "turnstile_token": "e2e-stand-in", "timezone": "UTC", "registration_source": "desktop"})
        self.session = Session(desktop)
        store_sign_in(self.session, service.origin, self.signup)
        self.session.navigate(ORIGIN + "/settings/data")

    def tearDown(self):
        self.session.quit()

    def test_export_asks_where_to_save(self):
        wait_for(lambda: self.session.execute(
            "return !!document.querySelector('[data-testid=export-start]')"), what="the export button")
        button = self.session.cmd("POST", "/element", {
            "using": "css selector", "value": "[data-testid=export-start]"})
        self.session.cmd("POST", f"/element/{next(iter(button.values()))}/click", {})
        wait_for(lambda: "Save As" in desktop.window_titles(), what="the save dialog")
        self.assertTrue(desktop.close_window("Save As"))
        wait_for(lambda: "Save As" not in desktop.window_titles(), what="the dialog to close")
        # The page still answers and can export again.
        wait_for(lambda: self.session.execute(
            "const b = document.querySelector('[data-testid=export-start]'); return b && !b.disabled"),
            what="the export button to be ready again")


if __name__ == "__main__":
    unittest.main()
