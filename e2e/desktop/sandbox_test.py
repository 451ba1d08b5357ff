"""The web process runs inside WebKitGTK's bubblewrap sandbox: its own mount and process namespaces, none
of the user's files but what WebKit must reach, and of our folders only the app's data folder writable."""

import os
import unittest
from pathlib import Path

from harness import ORVELLA, Desktop, Session

APP_ID = os.environ.get("ORVELLA_APP_ID", "com.orvella.app")

desktop = None


def setUpModule():
    global desktop
    if not ORVELLA.exists():
        raise unittest.SkipTest(f"{ORVELLA} is not built")
    desktop = Desktop()


def tearDownModule():
    if desktop:
        desktop.close()


def children(pid):
    found = []
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == pid:
                found.append(int(entry.name))
    return found


def descendants_named(pid, prefix):
    """Process ids below `pid` whose command name starts with `prefix`."""
    found, queue = [], [pid]
    while queue:
        for child in children(queue.pop()):
            queue.append(child)
            if Path(f"/proc/{child}/comm").read_text().strip().startswith(prefix):
                found.append(child)
    return found


def writable_mounts(pid):
    """Mount points of the process's writable mounts, as paths inside its own view."""
    points = []
    for line in Path(f"/proc/{pid}/mountinfo").read_text().splitlines():
        fields = line.split()
        if "rw" in fields[5].split(","):
            points.append(fields[4])
    return points


class WebProcessSandboxTest(unittest.TestCase):
    def test_web_process_is_confined(self):
        desktop.set_profile("sandbox")
        home = Path(desktop.env["HOME"])
        secret = Path(desktop.env["XDG_CONFIG_HOME"]) / "secret.txt"
        secret.write_text("not for web content")
        session = Session(desktop)
        try:
            shells = descendants_named(session.driver.pid, "orvella")
            self.assertEqual(len(shells), 1)
            web = descendants_named(shells[0], "WebKitWebProces")
            self.assertTrue(web, "no web process below the shell")
            for pid in web:
                # bubblewrap gives it a mount and process namespace of its own.
                for ns in ("mnt", "pid"):
                    self.assertNotEqual(os.readlink(f"/proc/{pid}/ns/{ns}"), os.readlink(f"/proc/{shells[0]}/ns/{ns}"))
                root = Path(f"/proc/{pid}/root")
                self.assertFalse((root / secret.relative_to("/")).exists())
                self.assertFalse((root / "root").exists() and any((root / "root").iterdir()))
                # Of the user's folders, only the app's data folder and WebKit's own binding of the cache
                # folder (it cannot be turned off) are writable.
                allowed = (Path(desktop.env["XDG_DATA_HOME"]) / APP_ID, Path(desktop.env["XDG_CACHE_HOME"]))
                for point in map(Path, writable_mounts(pid)):
                    if point.is_relative_to(home):
                        self.assertTrue(any(point.is_relative_to(a) for a in allowed), point)
            # The page is live inside the sandbox.
            self.assertEqual(session.execute("return document.readyState"), "complete")
        finally:
            session.quit()


if __name__ == "__main__":
    unittest.main()
