"""Google and Apple sign-in through the real shell against the real service's development
authorization pages: Google through the loopback listener (the system opener is the harness's
recorder, and this test plays the browser and other callers of the port), Apple through the
shell's sign-in window."""

import html.parser
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request
from pathlib import Path

from harness import ORIGIN, ORVELLA, REPO, Desktop, Session, wait_for

SERVER = Path(os.environ.get("ORVELLA_SERVER_BIN", REPO / "build" / "bin" / "orvella-server")).resolve()

desktop = None
service = None


class Service:
    """orvella-server on a free loopback port with a fresh data directory."""

    def __init__(self):
        self.data_dir = tempfile.mkdtemp(prefix="orvella-signin-")
        self.proc = subprocess.Popen([str(SERVER), "--host", "127.0.0.1", "--port", "0", "--dev",
                                      "--data-dir", self.data_dir],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        deadline = time.monotonic() + 20
        self.origin = None
        while time.monotonic() < deadline and self.origin is None:
            line = self.proc.stdout.readline()
            if not line:
                break
            match = re.search(r"listening on (http://\S+)", line)
            if match:
                self.origin = match.group(1).rstrip("/")
        if not self.origin:
            self.close()
            raise RuntimeError("orvella-server did not start")

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
        shutil.rmtree(self.data_dir, ignore_errors=True)


class _NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None


class _FormReader(html.parser.HTMLParser):
    """Collects the authorization page's form: its action and its hidden fields."""

    def __init__(self):
        super().__init__()
        self.action = None
        self.fields = {}

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "form":
            self.action = a.get("action")
        elif tag == "input" and a.get("name"):
            self.fields[a["name"]] = a.get("value") or ""


def allow_at_provider(authorize_url, email):
    """Does what the user would on the authorization page: press "Allow". Answers the address the
    page redirects the browser to."""
    with urllib.request.urlopen(authorize_url, timeout=10) as response:
        form = _FormReader()
        form.feed(response.read().decode())
    form.fields.update({"email": email, "decision": "allow"})
    decide = urllib.parse.urljoin(authorize_url, form.action) + "?" + urllib.parse.urlencode(form.fields)
    opener = urllib.request.build_opener(_NoRedirect)
    try:
        opener.open(decide, timeout=10)
        raise AssertionError("the authorization page did not redirect")
    except urllib.error.HTTPError as redirect:
        return redirect.headers["Location"]


def loopback_get(address):
    """One GET to the loopback listener; answers the status and the body."""
    try:
        with urllib.request.urlopen(address, timeout=10) as response:
            return response.status, response.read().decode()
    except urllib.error.HTTPError as refused:
        return refused.code, refused.read().decode()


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


class SignInTest(unittest.TestCase):
    def setUp(self):
        desktop.set_profile(self.id())
        self.session = Session(desktop)
        # Point this profile at the test's service through the developer override.
        self.session.execute(
            "localStorage.setItem('qz_dev_mode', 'true'); localStorage.setItem('qz_dev_api_url', arguments[0]);",
            service.origin + "/api/")
        self.session.navigate(ORIGIN + "/signin")
        # The buttons stay disabled while the session is read at start; a click then does nothing.
        self.wait_for_element("[data-testid=google-signin-button]:not([disabled])")
        self.wait_for_element("[data-testid=apple-signin-button]:not([disabled])")

    def tearDown(self):
        self.session.quit()

    def wait_for_element(self, selector, timeout=20):
        wait_for(lambda: self.session.execute("return !!document.querySelector(arguments[0])", selector),
                 timeout=timeout, what=selector)

    def click(self, selector):
        self.session.execute("document.querySelector(arguments[0]).click()", selector)

    def wait_for_track(self):
        wait_for(lambda: self.session.url().startswith(ORIGIN + "/track"), timeout=30, what="/track")

    def test_google_through_the_loopback_listener(self):
        before = len(desktop.opened_urls())
        self.click("[data-testid=google-signin-button]")
        url = wait_for(lambda: desktop.opened_urls()[before:], timeout=20, what="the system opener")[0]
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(url).query)
        self.assertEqual(query["redirect_uri"], ["http://localhost:21849"])
        self.assertEqual(query["scope"], ["openid email profile"])
        self.assertEqual(query["code_challenge_method"], ["S256"])
        # While the sign-in is pending, anything on the machine can reach the port: an icon request
        # and another account's code (a real one, from the same provider) are turned away.
        their_code = urllib.parse.parse_qs(urllib.parse.urlsplit(allow_at_provider(
            url.replace(query["state"][0], "theirs"), "attacker@example.com")).query)["code"][0]
        for stray in ("http://localhost:21849/favicon.ico",
                      "http://localhost:21849/?code=" + their_code,
                      "http://localhost:21849/?code=" + their_code + "&state=theirs"):
            self.assertEqual(loopback_get(stray)[0], 404, stray)
        location = allow_at_provider(url, "desktop.google@example.com")
        self.assertTrue(location.startswith("http://localhost:21849"), location)
        status, page = loopback_get(location)
        self.assertEqual(status, 200)
        self.assertIn("Authentication successful!", page)
        self.wait_for_track()
        stored = self.session.execute("return [localStorage.getItem('social_account'), "
                                      "JSON.parse(localStorage.getItem('user_data')).email]")
        self.assertIsNotNone(stored[0])
        self.assertEqual(stored[1], "desktop.google@example.com")

    def test_apple_through_the_sign_in_window(self):
        main = self.session.cmd("GET", "/window")
        self.click("[data-testid=apple-signin-button]")
        wait_for(lambda: len(self.session.window_handles()) == 2, what="the sign-in window")
        other = [h for h in self.session.window_handles() if h != main][0]
        self.session.cmd("POST", "/window", {"handle": other})
        wait_for(lambda: self.session.execute("return !!document.querySelector('button[value=allow]')"),
                 what="the authorization page")
        self.session.execute("document.getElementById('email').value = 'desktop.apple@example.com';"
                             "document.querySelector('button[value=allow]').click();")
        self.session.cmd("POST", "/window", {"handle": main})
        wait_for(lambda: len(self.session.window_handles()) == 1, what="the sign-in window to close")
        self.wait_for_track()
        email = self.session.execute("return JSON.parse(localStorage.getItem('user_data')).email")
        self.assertEqual(email, "desktop.apple@example.com")


if __name__ == "__main__":
    unittest.main()
