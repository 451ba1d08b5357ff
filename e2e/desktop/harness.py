"""Desktop test harness: Xvfb, a window manager, WebKitWebDriver, a local web server and the
session-bus side of the tray, around the real orvella binary. Standard library plus python3-gi."""

import base64
import http.server
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import urllib.error
import urllib.request
import uuid
from pathlib import Path

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

REPO = Path(__file__).resolve().parents[2]
ORVELLA = Path(os.environ.get("ORVELLA_BIN", REPO / "build" / "bin" / "orvella")).resolve()
FRONT = Path(os.environ.get("ORVELLA_FRONT_DIR", REPO / "build" / "front")).resolve()
SERVER = Path(os.environ.get("ORVELLA_SERVER_BIN", REPO / "build" / "bin" / "orvella-server")).resolve()
# Screenshots stay inside the checkout's build folder, beside the other build output.
SHOTS = Path(os.environ.get("ORVELLA_DESKTOP_SHOTS", REPO / "build" / "e2e-desktop" / "shots")).resolve()
ORIGIN = "orvella://localhost"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(predicate, timeout=15.0, interval=0.1, what="condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(interval)


def start_confirmed(session):
    """Whether the page's own read of the running entry, sent after its start's answer, has come
    back: from then on it cannot land on top of a later tap."""
    return session.execute(
        "const all = performance.getEntriesByType('resource');"
        "const start = all.filter((r) => r.name.includes('/time-tracking/start/')).pop();"
        "return !!start && all.some((r) => r.name.includes('/time-tracking/current/')"
        " && r.startTime >= start.responseEnd && r.responseEnd > 0);")


def _parent(pid):
    try:
        return int(Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[1])
    except (OSError, IndexError, ValueError):
        return None


def descendants(pid):
    """Process ids below `pid`."""
    parents = {int(e.name): _parent(e.name) for e in Path("/proc").iterdir() if e.name.isdigit()}
    found, queue = [], [pid]
    while queue:
        pid = queue.pop()
        below = [child for child, parent in parents.items() if parent == pid]
        found += below
        queue += below
    return found


def command_name(pid):
    try:
        return Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return None


def running(pid):
    """Whether the process still runs (a zombie that waits for its parent has ended)."""
    try:
        return Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


class Desktop:
    """One X display with a window manager, private HOME/XDG folders and a fake URL opener."""

    def __init__(self):
        self.root = Path(tempfile.mkdtemp(prefix="orvella-e2e-"))
        self.opened_file = self.root / "opened-urls.txt"
        bin_dir = self.root / "bin"
        bin_dir.mkdir()
        # Stands in for the system browser: records each address handed to the opener, which the
        # shell runs as "gio open -- ADDRESS".
        opener = bin_dir / "gio"
        opener.write_text("#!/bin/sh\n[ \"$1\" = open ] && [ \"$2\" = -- ] || exit 64\n"
                          f"printf '%s\\n' \"$3\" >> '{self.opened_file}'\n")
        opener.chmod(0o755)
        self.procs = []
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
            pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            self.display = ":" + pipe.readline().strip()
        self.env = dict(os.environ)
        self.env.update({
            "DISPLAY": self.display, "GDK_BACKEND": "x11", "NO_AT_BRIDGE": "1",
            "PATH": f"{bin_dir}:{os.environ.get('PATH', '/usr/bin:/bin')}",
            "WEBKIT_DISABLE_COMPOSITING_MODE": "1", "WEBKIT_DISABLE_DMABUF_RENDERER": "1",
            # Each test brings its own service; the shell must not start one on port 8000.
            "ORVELLA_LOCAL_SERVICE": "off",
        })
        self.env.pop("BROWSER", None)
        self.runtimes = {}
        self.set_profile("default")
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def set_profile(self, name):
        """Points HOME and the XDG folders at a profile; the same name means the same stored data."""
        home = self.root / "profiles" / name
        for sub in ("data", "cache", "config"):
            (home / sub).mkdir(parents=True, exist_ok=True)
        # The sandbox puts D-Bus proxy sockets in the runtime folder; a socket path longer than 107
        # bytes is cut short and the web process fails to start, so keep it short like /run/user/<uid>.
        runtime = self.runtimes.setdefault(name, self.root / "run" / str(len(self.runtimes)))
        runtime.mkdir(parents=True, exist_ok=True)
        runtime.chmod(0o700)
        self.env.update({"HOME": str(home), "XDG_DATA_HOME": str(home / "data"),
                         "XDG_CACHE_HOME": str(home / "cache"), "XDG_CONFIG_HOME": str(home / "config"),
                         "XDG_RUNTIME_DIR": str(runtime)})

    def opened_urls(self):
        return self.opened_file.read_text().splitlines() if self.opened_file.exists() else []

    def start_shell(self, *args):
        proc = subprocess.Popen([str(ORVELLA), *args], env=self.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.procs.append(proc)
        return proc

    def windows(self):
        """(window id, process id, title) of every window the window manager holds."""
        out = subprocess.run(["wmctrl", "-lp"], env=self.env, capture_output=True, text=True).stdout
        rows = []
        for line in out.splitlines():
            parts = line.split(None, 4)
            if len(parts) >= 4:
                rows.append((parts[0], int(parts[2]), parts[4] if len(parts) > 4 else ""))
        return rows

    def window_titles(self, pid=None):
        return [title for _, owner, title in self.windows() if pid is None or owner == pid]

    def close_window(self, title, pid=None):
        """Asks the window manager to close a window, as the title bar's close button does."""
        ids = [wid for wid, owner, t in self.windows() if t == title and (pid is None or owner == pid)]
        return bool(ids) and subprocess.run(["wmctrl", "-i", "-c", ids[0]], env=self.env).returncode == 0

    def close_windows(self, pid):
        """Asks the window manager to close every window of a process; False when it shows none."""
        ids = [wid for wid, owner, _ in self.windows() if owner == pid]
        for wid in ids:
            subprocess.run(["wmctrl", "-i", "-c", wid], env=self.env)
        return bool(ids)

    def close(self):
        for proc in self.procs + [self.wm, self.xvfb]:
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
        shutil.rmtree(self.root, ignore_errors=True)


class WebDriverError(Exception):
    def __init__(self, status, payload):
        super().__init__(f"{status}: {payload}")
        self.payload = payload


class Session:
    """A WebDriver session on the shell, through its own WebKitWebDriver process."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.port = free_port()
        # The shell inherits the driver's output; keep it for a failing test's report.
        self.log = open(desktop.root / f"driver-{self.port}.log", "wb")
        self.driver = subprocess.Popen(["WebKitWebDriver", f"--port={self.port}"], env=desktop.env,
                                       stdout=self.log, stderr=subprocess.STDOUT)
        self.base = f"http://127.0.0.1:{self.port}"
        wait_for(self._driver_ready, what="WebKitWebDriver")
        caps = {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {
            "binary": str(ORVELLA), "args": ["--automation"]}}}}
        try:
            self.id = self._call("POST", "/session", caps, timeout=60)["sessionId"]
        except Exception:
            self._stop_driver()
            raise
        self._call("POST", f"/session/{self.id}/timeouts", {"script": 30000, "pageLoad": 30000})
        wait_for(lambda: self.url().startswith(ORIGIN) and self.execute("return document.readyState") == "complete",
                 what="the entry page")

    def _driver_ready(self):
        try:
            return self._call("GET", "/status", timeout=2)["ready"]
        except Exception:
            return False

    def _call(self, method, path, body=None, timeout=60):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read() or b"{}").get("value")
        except urllib.error.HTTPError as e:
            raise WebDriverError(e.code, json.loads(e.read() or b"{}").get("value")) from None

    def cmd(self, method, path, body=None):
        return self._call(method, f"/session/{self.id}{path}", body)

    def execute(self, script, *args):
        return self.cmd("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args):
        """Runs `script` as an async function body; its returned value (or thrown error) comes back."""
        wrapped = ("const done = arguments[arguments.length - 1];"
                   "(async (...args) => {" + script + "})(...Array.from(arguments).slice(0, -1))"
                   ".then((value) => done({ ok: true, value }), (error) => done({ ok: false, error:"
                   " typeof error === 'string' ? error : String(error) }));")
        return self.cmd("POST", "/execute/async", {"script": wrapped, "args": list(args)})

    def url(self):
        return self.cmd("GET", "/url")

    def screenshot(self, name):
        """Saves the window as build/e2e-desktop/shots/<name>.png (or under ORVELLA_DESKTOP_SHOTS)."""
        SHOTS.mkdir(parents=True, exist_ok=True)
        path = SHOTS / (re.sub(r"[^\w.-]+", "_", name) + ".png")
        path.write_bytes(base64.b64decode(self.cmd("GET", "/screenshot")))
        return path

    def wait(self, predicate, what, timeout=15.0, shot=None):
        """Waits for a state of the page; when it never comes, keeps a screenshot of the window."""
        try:
            return wait_for(predicate, timeout=timeout, what=what)
        except AssertionError as error:
            try:
                path = self.screenshot(shot or what)
            except Exception as failed:  # the window may be gone; the timeout is the news
                path = f"(no screenshot: {failed})"
            raise AssertionError(f"{error}; window: {path}") from None

    def find(self, selector):
        element = self.cmd("POST", "/element", {"using": "css selector", "value": selector})
        return next(iter(element.values()))

    def click(self, selector):
        """Clicks as the user does: WebDriver scrolls to the element and sends a real pointer click."""
        self.cmd("POST", f"/element/{self.find(selector)}/click", {})

    def navigate(self, url):
        self.cmd("POST", "/url", {"url": url})

    def window_handles(self):
        return self.cmd("GET", "/window/handles")

    def quit(self):
        """Ends the session and waits until the shell and its web and network processes are gone, so
        that a shell started next on the same profile finds everything they wrote and nothing held."""
        started = descendants(self.driver.pid)
        shells = [pid for pid in started if command_name(pid) == "orvella"]
        try:
            self._call("DELETE", f"/session/{self.id}", timeout=20)
            closed = True
        except Exception:
            closed = False
        self._stop_driver()
        if not closed:
            # WebKitWebDriver at times answers "no such window" and leaves the browser running: close
            # the shell's windows as the user would, or end it when it shows none.
            for pid in filter(running, shells):
                if not self.desktop.close_windows(pid):
                    os.kill(pid, signal.SIGTERM)
        try:
            wait_for(lambda: not any(map(running, started)), timeout=30, what="the shell's processes to end")
        except AssertionError as error:
            left = [f"{pid} {command_name(pid)}" for pid in started if running(pid)]
            raise AssertionError(f"{error}: {left}") from None

    def _stop_driver(self):
        self.log.close()
        if self.driver.poll() is None:
            self.driver.terminate()
            try:
                self.driver.wait(10)
            except subprocess.TimeoutExpired:
                self.driver.kill()


class TestWebServer:
    """A local web server for pages the tests need (a sign-in provider, a foreign frame)."""

    def __init__(self, pages):
        self.requests = []
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                server.requests.append(self.path)
                route = self.path.split("?", 1)[0]
                page = pages.get(route)
                if page is None:
                    self.send_response(404)
                    self.end_headers()
                    return
                status, headers, body = page(server) if callable(page) else (200, {}, page)
                self.send_response(status)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                for key, value in headers.items():
                    self.send_header(key, value)
                self.end_headers()
                self.wfile.write(body.encode())

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.base = f"http://127.0.0.1:{self.httpd.server_address[1]}"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  </interface>
</node>
"""


class TrayWatcher:
    """A minimal notification-area host on the session bus: records the items that register and
    drives their menus through com.canonical.dbusmenu."""

    def __init__(self):
        self.items = []  # (bus name, object path)
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.context = GLib.MainContext()
        self.loop = GLib.MainLoop(self.context)
        ready = threading.Event()
        threading.Thread(target=self._serve, args=(ready,), daemon=True).start()
        ready.wait(10)

    def _serve(self, ready):
        self.context.push_thread_default()
        info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
        self.registration = self.bus.register_object("/StatusNotifierWatcher", info, self._on_call,
                                                     self._on_property, None)
        self.owner = Gio.bus_own_name_on_connection(self.bus, "org.kde.StatusNotifierWatcher",
                                                    Gio.BusNameOwnerFlags.NONE, lambda *a: ready.set(), None)
        self.loop.run()

    def _on_call(self, connection, sender, path, interface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            service = params.unpack()[0]
            self.items.append((sender, service if service.startswith("/") else "/StatusNotifierItem"))
        invocation.return_value(None)

    def _on_property(self, connection, sender, path, interface, name):
        return {"RegisteredStatusNotifierItems": GLib.Variant("as", [s for s, _ in self.items]),
                "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
                "ProtocolVersion": GLib.Variant("i", 0)}[name]

    def wait_for_item(self, after=0, timeout=20):
        wait_for(lambda: len(self.items) > after, timeout=timeout, what="the tray icon to register")
        return self.items[-1]

    def _call(self, name, path, interface, method, params, reply_type=None):
        return self.bus.call_sync(name, path, interface, method, params,
                                  GLib.VariantType(reply_type) if reply_type else None,
                                  Gio.DBusCallFlags.NONE, 5000, None)

    def menu(self, item):
        """Returns the menu's (id, label) pairs and its object path."""
        name, path = item
        menu_path = self._call(name, path, "org.freedesktop.DBus.Properties", "Get",
                               GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Menu")), "(v)").unpack()[0]
        layout = self._call(name, menu_path, "com.canonical.dbusmenu", "GetLayout",
                            GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))").unpack()[1]
        # What a host shows: visible items, without separators.
        entries = [(child[0], child[1].get("label", "")) for child in layout[2]
                   if child[1].get("visible", True) and child[1].get("type") != "separator"]
        return entries, menu_path

    def picture(self, item, name, env):
        """Draws the menu as a host shows it into SHOTS/<name>.png (see menu_picture.py)."""
        name_, path = item
        menu_path = self._call(name_, path, "org.freedesktop.DBus.Properties", "Get",
                               GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Menu")), "(v)").unpack()[0]
        layout = self._call(name_, menu_path, "com.canonical.dbusmenu", "GetLayout",
                            GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))").unpack()[1]
        rows = [("-" if p.get("type") == "separator" else p.get("label", "").replace("_", ""), p.get("enabled", True))
                for _, p, _ in layout[2] if p.get("visible", True)]
        SHOTS.mkdir(parents=True, exist_ok=True)
        out = SHOTS / f"{name}.png"
        subprocess.run(["/usr/bin/python3", str(Path(__file__).resolve().parent / "menu_picture.py"), str(out),
                        json.dumps(rows)], env=env, check=True, timeout=60)
        return out

    def click(self, item, label):
        entries, menu_path = self.menu(item)
        ids = [i for i, text in entries if text.replace("_", "") == label]
        if not ids:
            raise AssertionError(f"no tray menu item {label!r} in {entries}")
        try:
            self._call(item[0], menu_path, "com.canonical.dbusmenu", "Event",
                       GLib.Variant("(isvu)", (ids[0], "clicked", GLib.Variant("i", 0), 0)))
        except GLib.Error as error:
            # "Quit" may end the program before it answers the call.
            if "NoReply" not in str(error):
                raise

    def pid(self, name):
        return self._call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)), "(u)").unpack()[0]

    def has_owner(self, name):
        return self._call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                          GLib.Variant("(s)", (name,)), "(b)").unpack()[0]

    def close(self):
        # Leave the bus as found, so that a later module can bring its own watcher.
        Gio.bus_unown_name(self.owner)
        self.bus.unregister_object(self.registration)
        self.loop.quit()


def service_api(origin, method, path, body=None, token=None):
    """Calls the service's API as the desktop client does; returns the decoded answer."""
    headers = {"Content-Type": "application/json", "X-Client-Type": "desktop", "X-Client-Version": "2.1.0"}
    if token:
        headers["Authorization"] = f"Bearer {token}"
    data = None if body is None else json.dumps(body).encode()
    request = urllib.request.Request(f"{origin}/api/{path}", data=data, method=method, headers=headers)
    with urllib.request.urlopen(request, timeout=10) as response:
        text = response.read()
        return json.loads(text) if text else None


def new_account(origin, prefix, activities=()):
    """Signs up a fresh user on the service with trackable top-level activities; returns the signup
    answer, the access token and the activity ids by name."""
    signup = service_api(origin, "POST", "auth/signup/", {
        "email": f"{prefix}.{uuid.uuid4().hex[:10]}@example.com", "password": "correct-horse-1",
        "password_confirm": "correct-horse-1", "turnstile_token": "e2e-stand-in", "timezone": "UTC",
        "registration_source": "desktop"})
    token = signup["tokens"]["access"]
    ids = {name: service_api(origin, "POST", "activities/", {
        "name": name, "icon": None, "icon_color": None, "parent_id": None, "trackable": True,
        "assignments": [], "goal": None}, token)["id"] for name in activities}
    return signup, token, ids


def store_sign_in(session, origin, signup):
    """Leaves in the page's storage what a sign-in against the service at `origin` leaves there."""
    session.execute(
        "localStorage.setItem('qz_dev_mode', 'true'); localStorage.setItem('qz_dev_api_url', arguments[0]);"
        "localStorage.setItem('access_token', arguments[1]); localStorage.setItem('refresh_token', arguments[2]);"
        "localStorage.setItem('user_data', arguments[3]);",
        origin + "/api/", signup["tokens"]["access"], signup["tokens"]["refresh"], json.dumps(signup["user"]))


def expected_asset(request_path):
    """The file of the UI export that the shell should serve for a request path."""
    p = request_path[:-1] if request_path.endswith("/") else request_path
    p = urllib.request.unquote(p)
    p = (p[1:] if p.startswith("/") else p) or "index.html"
    for candidate in (p, p + ".html", p + "/index.html", "index.html"):
        if (FRONT / candidate).is_file():
            return (FRONT / candidate).read_text()
    raise AssertionError("the UI export has no index.html")


class Service:
    """orvella-server on a free loopback port with a fresh data directory and the development
    stand-ins; `args` adds flags. Its request log (one line per request) is kept, so that a test can
    wait until the page's own request has reached the service."""

    def __init__(self, *args):
        self.data_dir = tempfile.mkdtemp(prefix="orvella-service-")
        self.proc = subprocess.Popen([str(SERVER), "--host", "127.0.0.1", "--port", "0", "--dev",
                                      "--data-dir", self.data_dir, *args],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.log = []
        self._lock = threading.Lock()
        threading.Thread(target=self._read_log, daemon=True).start()
        self.origin = None
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and self.origin is None:
            line = self.proc.stdout.readline()
            if not line:
                break
            match = re.search(r"listening on (http://\S+)", line)
            if match:
                self.origin = match.group(1).rstrip("/")
        if not self.origin:
            self.close()
            raise RuntimeError(f"orvella-server did not start: {self.log}")

    def _read_log(self):
        for line in self.proc.stderr:
            with self._lock:
                self.log.append(line.rstrip("\n"))

    def requests(self, method, path):
        """Statuses of the logged requests with this method and path (without the query), in order."""
        pattern = re.compile(rf"^{re.escape(method)} {re.escape('/api/' + path)} (\d+) ")
        with self._lock:
            return [int(m.group(1)) for m in map(pattern.match, self.log) if m]

    def api(self, method, path, body=None, token=None):
        return service_api(self.origin, method, path, body, token)

    def sign_up(self, email):
        return self.api("POST", "auth/signup/", {
            "email": email, "password": "correct-horse-1", "password_confirm": "correct-horse-1",
            "turnstile_token": "e2e-stand-in", "timezone": "UTC", "registration_source": "desktop"})

    def create_activity(self, token, name):
        return self.api("POST", "activities/", {
            "name": name, "icon": None, "icon_color": None, "parent_id": None, "trackable": True,
            "assignments": [], "goal": None}, token)["id"]

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
        shutil.rmtree(self.data_dir, ignore_errors=True)


def start_service_and_desktop():
    """The service and the desktop a test module shares; skips the module when either is not built."""
    import unittest
    if not ORVELLA.exists() or not SERVER.exists():
        raise unittest.SkipTest("the shell or the service is not built")
    return Service(), Desktop()


def close_all(*parts):
    """Closes what `start_service_and_desktop` made, whichever of it was made."""
    for part in parts:
        if part:
            part.close()
