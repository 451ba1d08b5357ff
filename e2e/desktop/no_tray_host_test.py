"""Without a notification-area host (stock GNOME, weston, sway) the shell makes no tray icon at all,
instead of falling back to a status icon that cannot work there and warns at every start."""

import unittest

from harness import ORVELLA, Desktop, wait_for

desktop = None


def setUpModule():
    global desktop
    if not ORVELLA.exists():
        raise unittest.SkipTest(f"{ORVELLA} is not built")
    desktop = Desktop()


def tearDownModule():
    if desktop:
        desktop.close()


class NoTrayHostTest(unittest.TestCase):
    def test_no_icon_and_no_warning_without_a_host(self):
        desktop.set_profile(self.id())
        tmp = desktop.root / "tmp-no-host"
        tmp.mkdir()
        desktop.env["TMPDIR"] = str(tmp)
        try:
            proc = desktop.start_shell()
        finally:
            desktop.env.pop("TMPDIR")
        wait_for(lambda: "Orvella" in desktop.window_titles(proc.pid), what="the main window")
        self.assertEqual(list(tmp.glob("orvella-tray-*")), [], "no icon folder without a host")
        self.assertTrue(desktop.close_window("Orvella", proc.pid))
        self.assertEqual(proc.wait(15), 0)
        stderr = proc.stderr.read().decode(errors="replace")
        self.assertNotIn("CRITICAL", stderr)


if __name__ == "__main__":
    unittest.main()
