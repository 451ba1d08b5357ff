"""Debian's sway on its headless back end, as a real Wayland compositor for the shell: it offers
org_kde_kwin_idle (sway 1.7) and takes input from wtype's virtual keyboard. sway refuses to run as
root, so it runs as nobody in a runtime folder of its own; root can still reach its socket."""

import os
import pwd
import shutil
import subprocess
import tempfile
from pathlib import Path

from harness import wait_for

CONFIG = "xwayland disable\noutput HEADLESS-1 resolution 1280x800\n"


class HeadlessSway:
    def __init__(self):
        user = pwd.getpwnam("nobody")
        self.root = Path(tempfile.mkdtemp(prefix="orvella-sway-"))
        self.root.chmod(0o755)
        self.runtime = self.root / "run"
        self.runtime.mkdir(mode=0o700)
        os.chown(self.runtime, user.pw_uid, user.pw_gid)
        config = self.root / "config"
        config.write_text(CONFIG)
        self.log = open(self.root / "sway.log", "wb")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(self.runtime),
               "XDG_RUNTIME_DIR": str(self.runtime), "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1",
               "WLR_RENDERER": "pixman"}
        self.proc = subprocess.Popen(["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}",
                                      "--clear-groups", "sway", "-c", str(config)],
                                     env=env, stdout=self.log, stderr=subprocess.STDOUT)
        try:
            socket = wait_for(self._socket, what="sway's Wayland socket")
        except AssertionError:
            self.close()
            raise
        self.display = str(socket)

    def _socket(self):
        if self.proc.poll() is not None:
            raise AssertionError(f"sway ended: {(self.root / 'sway.log').read_text()}")
        sockets = [p for p in self.runtime.glob("wayland-*") if p.is_socket()]
        return sockets[0] if sockets else None

    def use_in(self, env):
        """Sends the programs started with `env` to this compositor instead of X. The socket gets a
        name in their own runtime folder: WebKit's sandbox lends the web process only a socket there."""
        runtime = Path(env["XDG_RUNTIME_DIR"])
        link = runtime / "wayland-sway"
        if not link.exists():
            os.link(self.display, link)
        env.update(WAYLAND_DISPLAY=link.name, GDK_BACKEND="wayland")
        env.pop("DISPLAY", None)

    def key(self):
        """A key press and release from a virtual keyboard, which sway counts as input."""
        subprocess.run(["wtype", "-k", "Shift_L"], env={"WAYLAND_DISPLAY": self.display, "PATH": os.environ["PATH"]},
                       check=True, timeout=30)

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
        self.log.close()
        shutil.rmtree(self.root, ignore_errors=True)
