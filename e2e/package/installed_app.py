"""Drives the installed Orvella as a person with an empty home would: opened from its desktop
entry, it must show the sign-in screen of the service it starts on this machine, take a sign-up,
verify the address through the same-machine mailbox, track a tap on a tile, and keep one window
per user. Run as the throwaway user, on a private session bus, by scripts/test-package.sh.

    installed_app.py first-start EMAIL PASSWORD   after installing the package
    installed_app.py port-taken EMAIL PASSWORD    with another program on the service's port
    installed_app.py after-upgrade EMAIL PASSWORD after upgrading it over an older one
"""

import json
import re
import shlex
import subprocess
import sys
import urllib.error
import urllib.request
from pathlib import Path

import harness
from harness import ORIGIN, Desktop, Session, TrayWatcher, service_api, wait_for

SERVICE = "http://127.0.0.1:8000"
DESKTOP_ENTRY = Path("/usr/share/applications/com.orvella.app.desktop")


def exec_binary():
    """The program of the desktop entry's Exec line, as a menu would start it."""
    line = next(l for l in DESKTOP_ENTRY.read_text().splitlines() if l.startswith("Exec="))
    argv = [a for a in shlex.split(line[len("Exec="):]) if not a.startswith("%")]
    assert len(argv) == 1, f"the Exec line has arguments the test does not pass on: {argv}"
    found = subprocess.run(["sh", "-c", 'command -v "$1"', "sh", argv[0]], capture_output=True, text=True)
    assert found.returncode == 0, f"{argv[0]} of the Exec line is not on PATH"
    return Path(found.stdout.strip())


def service_answers():
    try:
        with urllib.request.urlopen(SERVICE + "/api/desktop-version/", timeout=5) as r:
            return "linux" in json.loads(r.read())
    except (OSError, ValueError):
        return False


def print_logs(desktop):
    """The shell's and the service's output, for a failing run's report."""
    for log in sorted(desktop.root.glob("*.log")):
        lines = [l for l in log.read_text(errors="replace").splitlines() if "orvella" in l]
        print(f"--- {log.name} (lines naming orvella)\n" + "\n".join(lines[-40:]))


def user_desktop():
    """Xvfb and a window manager, with the user's own (empty) home and default XDG folders."""
    desktop = Desktop()
    home = str(Path.home())
    desktop.env["HOME"] = home
    for name in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "ORVELLA_LOCAL_SERVICE"):
        desktop.env.pop(name, None)
    return desktop


def element(session, css):
    found = session.cmd("POST", "/element", {"using": "css selector", "value": css})
    return next(iter(found.values()))


def type_into(session, css, text):
    session.cmd("POST", f"/element/{element(session, css)}/value", {"text": text})


def click(session, css):
    session.cmd("POST", f"/element/{element(session, css)}/click", {})


def page_text(session):
    return session.execute("return document.body ? document.body.innerText : ''")


def path_of(session):
    url = session.url()
    return url[len(ORIGIN):] if url.startswith(ORIGIN) else url


def mailbox_link(kind):
    with urllib.request.urlopen(SERVICE + "/local/mail/", timeout=5) as r:
        page = r.read().decode()
    links = re.findall(r'href="(http://127\.0\.0\.1:8000/' + kind + r'/[^"]+)"', page)
    return links[0] if links else None


def first_start(email, password):
    desktop = user_desktop()
    session = None
    try:
        harness.ORVELLA = exec_binary()
        session = Session(desktop)
        wait_for(lambda: path_of(session) == "/signin", timeout=30, what="the sign-in screen")
        wait_for(service_answers, timeout=30, what="the local service the app starts")
        print("first start: sign-in screen shown, local service answers")

        session.navigate(ORIGIN + "/signup")
        wait_for(lambda: session.execute("return !!document.querySelector('[data-testid=signup-button]')"),
                 what="the sign-up form")
        type_into(session, "[data-testid=email-input]", email)
        type_into(session, "[data-testid=password-input]", password)
        type_into(session, "[data-testid=confirm-password-input]", password)
        click(session, "[data-testid=signup-button]")
        wait_for(lambda: path_of(session).startswith("/track"), timeout=30, what="the tracking page after sign-up")
        print("sign-up through the form: done")

        # Verification through the mailbox page that only this user on this machine can open.
        link = wait_for(lambda: mailbox_link("verify-email"), what="the verification mail")
        token = link.rsplit("/", 1)[1]
        with urllib.request.urlopen(link, timeout=5) as r:
            assert r.status == 200, "the mailed link does not open a page"
        session.navigate(ORIGIN + "/verify-email/" + token)
        wait_for(lambda: "Email Verified!" in page_text(session), timeout=20, what="the address to be verified")
        print("address verified from the same-machine mailbox")

        access = session.execute("return localStorage.getItem('access_token')")
        activity = service_api(SERVICE, "POST", "activities/", {
            "name": "Reading", "icon": None, "icon_color": None, "parent_id": None, "trackable": True,
            "assignments": [], "goal": None}, access)["id"]
        session.navigate(ORIGIN + "/track")
        tile = '[data-slot=activity-tile][title="Reading"]'
        wait_for(lambda: session.execute(f"return !!document.querySelector('{tile}')"), timeout=30,
                 what="the Reading tile")
        click(session, tile)

        def running():
            entry = service_api(SERVICE, "GET", "time-tracking/current/", token=access)
            return entry and entry.get("is_active") and entry["activity_id"] == activity
        wait_for(running, what="the service to track Reading")
        print("a tap on a tile tracks on the local service")
    except Exception:
        print_logs(desktop)
        raise
    finally:
        if session:
            session.quit()
    try:
        # The service ends with the app.
        wait_for(lambda: not service_answers(), timeout=20, what="the service to stop with the app")
        one_instance(desktop)
    finally:
        desktop.close()


def one_instance(desktop):
    """A second start raises the open window and ends; "Quit" in the tray ends the app and its
    service."""
    binary = str(exec_binary())
    tray = TrayWatcher()
    version = subprocess.run([binary, "--version"], env={"PATH": "/usr/bin:/bin"}, capture_output=True,
                             text=True, timeout=20)
    assert version.returncode == 0 and version.stdout.startswith("Orvella "), version
    first = subprocess.Popen([binary], env=desktop.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for(lambda: desktop.window_titles(first.pid) == ["Orvella"], timeout=30, what="the window")
        wait_for(service_answers, timeout=30, what="the service for the window")
        second = subprocess.run([binary], env=desktop.env, capture_output=True, timeout=60)
        assert second.returncode == 0, second
        assert desktop.window_titles().count("Orvella") == 1, desktop.windows()
        wm_class = subprocess.run(["xprop", "-id", desktop.windows()[0][0], "WM_CLASS"], env=desktop.env,
                                  capture_output=True, text=True).stdout
        assert '"com.orvella.app", "com.orvella.app"' in wm_class, wm_class
        print("a second start keeps one window; WM_CLASS matches StartupWMClass")
        tray.click(tray.wait_for_item(), "Quit")
        assert first.wait(30) == 0
        wait_for(lambda: not service_answers(), timeout=20, what="the service to stop with the app")
        print("Quit in the tray ends the app and its service")
    finally:
        if first.poll() is None:
            first.kill()
        tray.close()


def port_taken(email, password):
    """Another program on port 8000: the app says so in a dialog over its window."""
    import http.server
    import threading

    class Other(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            self.send_response(200)
            self.end_headers()
            self.wfile.write(b"<html>another program</html>")

        def log_message(self, *args):
            pass

    other = http.server.ThreadingHTTPServer(("127.0.0.1", 8000), Other)
    threading.Thread(target=other.serve_forever, daemon=True).start()
    desktop = user_desktop()
    shell = subprocess.Popen([str(exec_binary())], env=desktop.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True)
    try:
        # The main window and, over it, the dialog that names the port.
        wait_for(lambda: len(desktop.window_titles(shell.pid)) == 2, timeout=30, what="the dialog")
        assert "Orvella" in desktop.window_titles(shell.pid), desktop.windows()
        desktop.close_window("Orvella", shell.pid)
        assert shell.wait(30) == 0
        message = shell.stderr.read()
        assert "Another program on this computer is using port 8000" in message, message
        print("port 8000 held by another program: the app says so in a dialog")
    finally:
        if shell.poll() is None:
            shell.kill()
        other.shutdown()
        desktop.close()


def after_upgrade(email, password):
    """The account made before the upgrade is still there, on the upgraded service."""
    desktop = user_desktop()
    first = subprocess.Popen([str(exec_binary())], env=desktop.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    try:
        wait_for(service_answers, timeout=30, what="the upgraded service")
        signed_in = service_api(SERVICE, "POST", "auth/login/", {"email": email, "password": password})
        names = [a["name"] for a in service_api(SERVICE, "GET", "activities/", token=signed_in["tokens"]["access"])]
        assert "Reading" in names, names
        assert signed_in["user"]["is_email_verified"], signed_in["user"]
        print("after the upgrade: the account, its verification and its activity are kept")
        desktop.close_window("Orvella", first.pid)
        assert first.wait(30) == 0
    finally:
        if first.poll() is None:
            first.kill()
        desktop.close()


if __name__ == "__main__":
    phase, email, password = sys.argv[1:4]
    {"first-start": first_start, "port-taken": port_taken, "after-upgrade": after_upgrade}[phase](email, password)
