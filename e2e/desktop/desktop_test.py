"""End-to-end tests of the real orvella binary under Xvfb, driven through WebKitWebDriver."""

import os
import socket
import threading
import unittest
from pathlib import Path

from harness import ORIGIN, ORVELLA, Desktop, Session, TestWebServer, TrayWatcher, expected_asset, wait_for

APP_ID = os.environ.get("ORVELLA_APP_ID", "com.orvella.app")

desktop = None
watcher = None


def setUpModule():
    global desktop, watcher
    if not ORVELLA.exists():
        raise unittest.SkipTest(f"{ORVELLA} is not built")
    desktop = Desktop()
    watcher = TrayWatcher()


def tearDownModule():
    if watcher:
        watcher.close()
    if desktop:
        desktop.close()


class ShellSessionTest(unittest.TestCase):
    """Each test gets a fresh profile and its own shell process."""

    profile = None

    def setUp(self):
        desktop.set_profile(self.profile or self.id())
        self.session = Session(desktop)

    def tearDown(self):
        self.session.quit()

    def invoke(self, command, args=None):
        return self.session.execute_async("return await window.__ORVELLA__.invoke(args[0], args[1]);", command,
                                          args if args is not None else {})


class EmbeddedUiTest(ShellSessionTest):
    def test_entry_page_and_paths_come_from_the_embedded_table(self):
        s = self.session
        self.assertEqual(s.execute("return performance.getEntriesByType('navigation')[0].name"), f"{ORIGIN}/")
        fetched = s.execute_async(
            "const out = {};"
            "for (const p of args[0]) { const r = await fetch(p);"
            "  out[p] = { status: r.status, type: r.headers.get('content-type'), body: await r.text() }; }"
            "return out;",
            ["/", "/index.html", "/settings/areas", "/settings%2Fareas", "/no/such/route/token123"])
        self.assertTrue(fetched["ok"], fetched)
        for path, answer in fetched["value"].items():
            with self.subTest(path=path):
                self.assertEqual(answer["status"], 200)
                self.assertTrue(answer["type"].startswith("text/html"), answer["type"])
                self.assertEqual(answer["body"], expected_asset(path),
                                 "the binary embeds another UI export than the one on disk (rebuild it?)")

        scripts = s.execute("return Array.from(document.scripts).map((e) => e.getAttribute('src')).filter(Boolean)")
        self.assertTrue(scripts, "the entry page loads its scripts")
        typed = s.execute_async("const r = await fetch(args[0]); return r.headers.get('content-type');", scripts[0])
        self.assertTrue(typed["value"].startswith("text/javascript"), typed)

        # A deep route loads as a page of its own with the bridge in place.
        s.navigate(f"{ORIGIN}/settings/areas")
        wait_for(lambda: s.execute("return document.readyState") == "complete", what="the route to load")
        # The UI's router may move on (for example to sign-in); the document was loaded from the route.
        self.assertEqual(s.execute("return [performance.getEntriesByType('navigation')[0].name,"
                                   " typeof window.__ORVELLA__]"), [f"{ORIGIN}/settings/areas", "object"])
        self.assertEqual(s.execute("return document.characterSet"), "UTF-8")


class BridgeTest(ShellSessionTest):
    def test_invoke_checks_arguments_and_runs_commands(self):
        self.assertEqual(self.invoke("open_url", {"url": "https://example.org/help?a=1&b=2"}),
                         {"ok": True, "value": None})
        self.assertIn("https://example.org/help?a=1&b=2", desktop.opened_urls())

        refused = {
            ("open_url", None): "invalid args `url` for command `open_url`: missing required key url",
            ("open_url", 7): "invalid args `url` for command `open_url`: expected a string, got a number",
            ("open_url", "file:///etc/passwd"):
                'Refused to open "file:///etc/passwd": only http, https and mailto addresses are opened',
            ("open_url", "-x"): 'Refused to open "-x": only http, https and mailto addresses are opened',
            ("no_such_command", None): "command no_such_command not found",
        }
        for (command, url), error in refused.items():
            with self.subTest(command=command, url=url):
                args = {} if url is None else {"url": url}
                self.assertEqual(self.invoke(command, args), {"ok": False, "error": error})

        # The rejection also carries a kind the page can test; as text it is still the message alone.
        caught = self.session.execute_async(
            "try { await window.__ORVELLA__.invoke(args[0], {}); } catch (e) { return [e.kind, e.message, String(e)]; }",
            "no_such_command")
        self.assertEqual(caught["value"], ["unknown_command"] + ["command no_such_command not found"] * 2)

        relative = self.invoke("open_oauth_webview", {"url": "appleid.apple.com/auth", "redirectPrefix": "x",
                                                      "label": "apple-auth", "title": "t"})
        self.assertEqual(relative, {"ok": False, "error": "relative URL without a base"})
        self.assertEqual(len(self.session.window_handles()), 1)

    def test_loopback_listener_round_trip(self):
        started = self.invoke("start_oauth_server")
        if not started["ok"] and "Address already in use" in started["error"]:
            self.skipTest("port 21849 is held by another program")
        self.assertEqual(started, {"ok": True, "value": 21849})
        self.assertFalse(self.invoke("start_oauth_server")["ok"])

        browser_saw = []

        def browser():
            with socket.create_connection(("127.0.0.1", 21849), timeout=20) as conn:
                conn.sendall(b"GET /?code=4%2F0Xy&state=s HTTP/1.1\r\nHost: localhost:21849\r\n\r\n")
                browser_saw.append(conn.makefile("rb").read().decode())

        thread = threading.Thread(target=browser)
        thread.start()
        waited = self.invoke("wait_for_oauth_callback", {"state": "s"})
        thread.join(20)
        self.assertEqual(waited, {"ok": True, "value": {"code": "4/0Xy", "redirect_uri": "http://localhost:21849"}})
        self.assertIn("Authentication successful!", browser_saw[0])
        self.assertEqual(self.invoke("wait_for_oauth_callback", {"state": "s"}),
                         {"ok": False, "error": "No OAuth server running"})

    def test_window_theme_follows_the_page(self):
        s = self.session
        # A blank same-origin frame shows the window's scheme; the UI pins its own root's scheme.
        s.execute_async("const f = document.createElement('iframe'); f.srcdoc = '<!doctype html><p>probe';"
                        "const loaded = new Promise((r) => f.addEventListener('load', r));"
                        "document.body.appendChild(f); await loaded; window.__schemeProbe = f;")
        probe = "return window.__schemeProbe.contentWindow.matchMedia('(prefers-color-scheme: dark)').matches"
        for theme, dark in (("dark", True), ("light", False)):
            self.assertEqual(s.execute_async("return await window.__ORVELLA__.setTheme(args[0]);", theme),
                             {"ok": True, "value": None})
            wait_for(lambda: s.execute(probe) == dark, what=f"the {theme} colour scheme")
        bad = s.execute_async("return await window.__ORVELLA__.setTheme('purple');")
        self.assertFalse(bad["ok"])
        self.assertIn("theme", bad["error"])

    def test_full_screen_on_and_off(self):
        s = self.session
        normal = s.cmd("GET", "/window/rect")
        self.assertEqual(s.execute_async("return await window.__ORVELLA__.setFullscreen(true);"),
                         {"ok": True, "value": None})
        wait_for(lambda: s.cmd("GET", "/window/rect")["width"] == 1600, what="full screen")
        s.execute_async("return await window.__ORVELLA__.setFullscreen(false);")
        wait_for(lambda: s.cmd("GET", "/window/rect")["width"] == normal["width"], what="the window size back")
        self.assertEqual((normal["width"], normal["height"]), (1200, 800))
        self.assertFalse(s.execute_async("return await window.__ORVELLA__.setFullscreen('yes');")["ok"])


FRAME_PAGE = """<!doctype html><script>
async function attempt(message) {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.orvella;
  if (!handler) return "no handler";
  try { return "answered: " + await handler.postMessage(JSON.stringify(message)); }
  catch (error) { return "rejected: " + (error && error.message); }
}
(async () => {
  let parentBridge;
  try { parentBridge = typeof window.top.__ORVELLA__; } catch (error) { parentBridge = "blocked"; }
  const report = {
    ownBridge: typeof window.__ORVELLA__,
    parentBridge,
    noToken: await attempt({ kind: "invoke", name: "start_oauth_server", args: {} }),
    guessedToken: await attempt({ token: "0".repeat(32), kind: "invoke", name: "open_url",
                                  args: { url: "https://frame.example/" } }),
  };
  window.top.postMessage(report, "*");
})();
</script>"""


class IsolationTest(ShellSessionTest):
    def test_cross_origin_frame_cannot_reach_a_command(self):
        server = TestWebServer({"/frame": FRAME_PAGE})
        try:
            report = self.session.execute_async(
                "const got = new Promise((resolve) => addEventListener('message', (e) => resolve(e.data)));"
                "const frame = document.createElement('iframe'); frame.src = args[0];"
                "document.body.appendChild(frame); return await got;", server.base + "/frame")
        finally:
            server.close()
        self.assertTrue(report["ok"], report)
        r = report["value"]
        self.assertEqual(r["ownBridge"], "undefined")
        self.assertEqual(r["parentBridge"], "blocked")
        for attempt in ("noToken", "guessedToken"):
            with self.subTest(attempt=attempt):
                answer = r[attempt]
                self.assertTrue(answer == "no handler" or ("refused" in answer and '"ok":true' not in answer), answer)
        # Neither command ran: nothing listens on the sign-in port and nothing was opened.
        with self.assertRaises(OSError):
            socket.create_connection(("127.0.0.1", 21849), timeout=2).close()
        self.assertNotIn("https://frame.example/", desktop.opened_urls())

    def test_top_frame_never_leaves_the_shell_origin(self):
        server = TestWebServer({"/elsewhere": "<!doctype html><title>elsewhere</title>"})
        with socket.socket() as closed:
            closed.bind(("127.0.0.1", 0))
            unreachable = f"http://127.0.0.1:{closed.getsockname()[1]}/nobody-home"
        try:
            for target in (server.base + "/elsewhere?from=link", unreachable):
                with self.subTest(target=target):
                    self.session.execute("const a = document.createElement('a'); a.href = arguments[0];"
                                         "a.textContent = 'out'; document.body.appendChild(a); a.click();", target)
                    wait_for(lambda: target in desktop.opened_urls(), what="the link to reach the system opener")
                    # The opener runs once the shell has decided on the load; reading the address
                    # waits for a load still in progress, so a page that got through would show here.
                    self.assertTrue(self.session.url().startswith(ORIGIN + "/"))
                    self.assertEqual(self.session.execute("return typeof window.__ORVELLA__"), "object")
        finally:
            server.close()


def provider_page(server):
    """A stand-in identity provider: reports what its page can see, then redirects to the callback
    once the test has looked at the open window ("/proceed" answers when the test says so)."""
    return (200, {}, """<!doctype html><title>Provider</title><script>
const handler = !!(window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.orvella);
fetch('/report?bridge=' + typeof window.__ORVELLA__ + '&handler=' + handler)
  .then(() => fetch('/proceed')).then(() => { location.href = '/approve'; });
</script>""")


def proceed_when_released(server):
    server.released.wait(30)
    return (200, {}, "go")


def approve_redirect(server):
    """The provider's answer to "Allow": an HTTP redirect to the app's callback address."""
    return (302, {"Location": "/callback?code=c-123&state=xyz"}, "")


class SignInWindowTest(ShellSessionTest):
    def test_redirect_fires_the_event_and_closes_the_window(self):
        server = TestWebServer({"/authorize": provider_page, "/approve": approve_redirect, "/report": "ok",
                                "/proceed": proceed_when_released, "/callback": "must not load"})
        server.released = threading.Event()
        try:
            args = {"url": server.base + "/authorize?client_id=orvella", "redirectPrefix": server.base + "/callback",
                    "label": "apple-auth", "title": "Sign in with Apple"}
            opened = self.session.execute_async(
                "window.__events = [];"
                "await window.__ORVELLA__.listen('oauth-webview-callback', (p) => window.__events.push(p));"
                "return await window.__ORVELLA__.invoke('open_oauth_webview', args[0]);", args)
            self.assertEqual(opened, {"ok": True, "value": None})
            self.assertEqual(len(self.session.window_handles()), 2)

            duplicate = self.invoke("open_oauth_webview", args)
            self.assertEqual(duplicate, {"ok": False, "error": "a window with label `apple-auth` already exists"})
            server.released.set()

            events = wait_for(lambda: self.session.execute("return window.__events"), timeout=20,
                              what="the oauth-webview-callback event")
            self.assertEqual(events, [server.base + "/callback?code=c-123&state=xyz"])
            wait_for(lambda: len(self.session.window_handles()) == 1, what="the sign-in window to close")
            paths = [p.split("?")[0] for p in server.requests]
            self.assertNotIn("/callback", paths)
            self.assertIn("/report?bridge=undefined&handler=false", server.requests)
            self.assertIn("/approve", paths)
        finally:
            server.released.set()
            server.close()


class LastWindowTest(unittest.TestCase):
    def test_program_lives_until_its_last_window_closes(self):
        desktop.set_profile("last-window")
        server = TestWebServer({"/authorize": "<!doctype html><title>Provider</title><p>sign in here</p>"})
        seen = len(watcher.items)
        session = Session(desktop)
        try:
            item = watcher.wait_for_item(after=seen)
            opened = session.execute_async("return await window.__ORVELLA__.invoke('open_oauth_webview', args[0]);",
                                           {"url": server.base + "/authorize", "redirectPrefix": "https://x.test/",
                                            "label": "apple-auth", "title": "Sign in with Apple"})
            self.assertEqual(opened, {"ok": True, "value": None})
            pid = watcher.pid(item[0])
            wait_for(lambda: "Sign in with Apple" in desktop.window_titles(pid), what="the sign-in window")
            self.assertTrue(desktop.close_window("Orvella", pid))
            wait_for(lambda: "Orvella" not in desktop.window_titles(pid), what="the main window to close")
            # The program's own loop still answers its tray menu after handling the close.
            self.assertEqual([label.replace("_", "") for _, label in watcher.menu(item)[0]], ["Show", "Hide", "Quit"])
            self.assertTrue(watcher.has_owner(item[0]), "the program ended while a window was open")
            self.assertTrue(desktop.close_window("Sign in with Apple", pid))
            wait_for(lambda: not watcher.has_owner(item[0]), what="the program to end")
        finally:
            session.quit()
            server.close()


class StoragePersistenceTest(unittest.TestCase):
    def test_local_storage_and_indexeddb_survive_a_restart(self):
        desktop.set_profile("persistence")
        first = Session(desktop)
        try:
            wrote = first.execute_async(
                "localStorage.setItem('e2e-key', 'kept');"
                "const db = await new Promise((ok, fail) => { const r = indexedDB.open('e2e-db', 1);"
                "  r.onupgradeneeded = () => r.result.createObjectStore('things');"
                "  r.onsuccess = () => ok(r.result); r.onerror = () => fail(r.error); });"
                "await new Promise((ok, fail) => { const tx = db.transaction('things', 'readwrite');"
                "  tx.objectStore('things').put({ n: 42 }, 'answer'); tx.oncomplete = ok; tx.onerror = fail; });"
                "db.close(); return true;")
            self.assertEqual(wrote, {"ok": True, "value": True})
        finally:
            first.quit()
        second = Session(desktop)
        try:
            read = second.execute_async(
                "const db = await new Promise((ok, fail) => { const r = indexedDB.open('e2e-db', 1);"
                "  r.onsuccess = () => ok(r.result); r.onerror = () => fail(r.error); });"
                "const value = await new Promise((ok, fail) => { const q = db.transaction('things')"
                "  .objectStore('things').get('answer'); q.onsuccess = () => ok(q.result); q.onerror = fail; });"
                "return [localStorage.getItem('e2e-key'), value];")
            self.assertEqual(read, {"ok": True, "value": ["kept", {"n": 42}]})
        finally:
            second.quit()
        # The data lives in the per-user folder named by the application identifier.
        self.assertTrue((Path(desktop.env["XDG_DATA_HOME"]) / APP_ID).is_dir())


class TrayTest(unittest.TestCase):
    def test_hide_and_show_keep_the_page_then_quit_ends_the_program(self):
        desktop.set_profile("tray")
        seen = len(watcher.items)
        session = Session(desktop)
        try:
            item = watcher.wait_for_item(after=seen)
            pid = watcher.pid(item[0])
            entries, _ = watcher.menu(item)
            self.assertEqual([label.replace("_", "") for _, label in entries], ["Show", "Hide", "Quit"])
            session.execute("window.__marker = 'still here'")
            watcher.click(item, "Hide")
            wait_for(lambda: session.execute("return document.visibilityState") == "hidden",
                     what="the window to hide")
            wait_for(lambda: "Orvella" not in desktop.window_titles(pid), what="the window to leave the screen")
            # Without the focus the window's looping animations rest; with it back they play again.
            resting = "return document.documentElement.classList.contains('page-resting')"
            wait_for(lambda: session.execute(resting), what="the hidden window's animations to rest")
            watcher.click(item, "Show")
            wait_for(lambda: session.execute("return document.visibilityState") == "visible",
                     what="the window to show")
            self.assertEqual(session.execute("return window.__marker"), "still here")
            wait_for(lambda: session.execute("return document.hasFocus()"), what="the window to get focus")
            wait_for(lambda: not session.execute(resting), what="the shown window's animations to play")
            watcher.click(item, "Quit")
            wait_for(lambda: not watcher.has_owner(item[0]), what="the program to end")
        finally:
            session.quit()


class ExitCodeTest(unittest.TestCase):
    """Runs the binary directly, as a user starts it, to see its exit code."""

    def run_until_tray(self, attempts=2):
        for attempt in range(attempts):
            seen = len(watcher.items)
            proc = desktop.start_shell()
            self.addCleanup(lambda p=proc: p.poll() is None and p.kill())
            try:
                item = watcher.wait_for_item(after=seen)
                break
            except AssertionError:
                # A shell that died is a real failure; one that runs but never reached the
                # stand-in watcher is the watcher's race with the bus, so it gets one more start.
                if proc.poll() is not None or attempt == attempts - 1:
                    raise AssertionError("the tray icon never registered; shell exit code "
                                         f"{proc.poll()}, stderr: {self._stderr(proc)}")
                proc.kill()
                proc.wait(15)
        wait_for(lambda: "Orvella" in desktop.window_titles(proc.pid), what="the main window")
        return proc, item

    @staticmethod
    def _stderr(proc):
        if proc.poll() is None:
            return "(still running)"
        return proc.stderr.read().decode(errors="replace")

    def test_quit_from_the_tray_exits_with_zero(self):
        desktop.set_profile("quit")
        proc, item = self.run_until_tray()
        watcher.click(item, "Quit")
        self.assertEqual(proc.wait(15), 0, proc.stderr.read().decode())

    def test_closing_the_main_window_exits_with_zero(self):
        desktop.set_profile("close")
        proc, _ = self.run_until_tray()
        self.assertTrue(desktop.close_window("Orvella", proc.pid))
        self.assertEqual(proc.wait(15), 0, proc.stderr.read().decode())

    def test_unknown_argument_is_refused(self):
        proc = desktop.start_shell("--no-such-flag")
        self.assertEqual(proc.wait(15), 2)
        self.assertIn("unknown argument", proc.stderr.read().decode())


if __name__ == "__main__":
    unittest.main()
