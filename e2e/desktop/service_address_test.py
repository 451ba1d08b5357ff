"""Two desktops with different homes point their sign-in screens at one service on a port of its
own, sign in to one account, and each sees the other's switches live."""

import unittest
import uuid

from harness import ORIGIN, ORVELLA, Desktop, Session, service_api, start_confirmed, wait_for
from signin_test import SERVER, Service

desktop = None
service = None
PASSWORD = "correct-horse-1"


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


def element(session, css):
    return next(iter(session.cmd("POST", "/element", {"using": "css selector", "value": css}).values()))


def type_into(session, css, text):
    session.cmd("POST", f"/element/{element(session, css)}/value", {"text": text})


def click(session, css):
    session.cmd("POST", f"/element/{element(session, css)}/click", {})


def exists(session, css):
    return session.execute("return !!document.querySelector(arguments[0])", css)


TILE = '[data-slot=activity-tile][title="Piano"]'


def tile_active(session):
    return session.execute("const t = document.querySelector(arguments[0]); return t && t.getAttribute('data-active');",
                           TILE)


class ServiceAddressTest(unittest.TestCase):
    def sign_in_through(self, profile, email):
        """Opens a desktop of its own home, sets the service address and signs in on the form."""
        desktop.set_profile(profile)
        session = Session(desktop)
        self.addCleanup(session.quit)
        session.navigate(ORIGIN + "/signin")
        wait_for(lambda: exists(session, "[data-testid=service-address-toggle]"), what="the sign-in screen")
        click(session, "[data-testid=service-address-toggle]")
        field = "[data-testid=service-address-input]"
        session.cmd("POST", f"/element/{element(session, field)}/clear", {})
        type_into(session, field, service.origin)
        click(session, "[data-testid=service-address-save]")
        wait_for(lambda: session.execute("return localStorage.getItem('service-address')") == service.origin + "/api/",
                 what="the address to be kept on the device")
        type_into(session, "[data-testid=email-input]", email)
        type_into(session, "[data-testid=password-input]", PASSWORD)
        click(session, "[data-testid=login-button]")
        wait_for(lambda: session.url().startswith(ORIGIN + "/track"), timeout=30, what="the tracking page")
        wait_for(lambda: tile_active(session) == "false", timeout=30, what="the Piano tile")
        return session

    def test_switches_on_one_desktop_show_live_on_the_other(self):
        email = f"two.homes.{uuid.uuid4().hex[:10]}@example.com"
        signup = service_api(service.origin, "POST", "auth/signup/", {
            "email": email, "password": PASSWORD, "password_confirm": PASSWORD,
            "turnstile_token": "e2e-stand-in", "timezone": "UTC", "registration_source": "desktop"})
        service_api(service.origin, "POST", "activities/", {
            "name": "Piano", "icon": None, "icon_color": None, "parent_id": None, "trackable": True,
            "assignments": [], "goal": None}, signup["tokens"]["access"])
        first = self.sign_in_through(f"{self.id()}-a", email)
        second = self.sign_in_through(f"{self.id()}-b", email)
        self.assertNotEqual(first.execute("return localStorage.getItem('access_token')"),
                            second.execute("return localStorage.getItem('access_token')"))

        click(first, TILE)
        wait_for(lambda: tile_active(second) == "true", timeout=20, what="the other desktop to show Piano running")
        wait_for(lambda: start_confirmed(first), what="the start's confirmation read on the first desktop")
        click(second, TILE)
        wait_for(lambda: tile_active(first) == "false", timeout=20, what="the first desktop to show Piano stopped")
