"""A session bus of a test module's own, with no activatable services: the desktop's real portal
and notification server cannot start on it, so a stand-in is sure to hold their names."""

import os
import subprocess
import tempfile
from pathlib import Path

from harness import Gio, GLib, wait_for

CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={dir}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class PrivateBus:
    def __init__(self):
        self.dir = Path(tempfile.mkdtemp(prefix="orvella-bus-"))
        config = self.dir / "bus.conf"
        config.write_text(CONFIG.format(dir=self.dir))
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(["dbus-daemon", f"--config-file={config}", "--nofork",
                                      f"--print-address={write_fd}"], pass_fds=[write_fd],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            self.address = pipe.readline().strip()
        self.bus = Gio.DBusConnection.new_for_address_sync(
            self.address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
            Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    def call(self, name, path, interface, method, params=None, reply_type=None):
        return self.bus.call_sync(name, path, interface, method, params,
                                  GLib.VariantType(reply_type) if reply_type else None,
                                  Gio.DBusCallFlags.NONE, 5000, None)

    def has_owner(self, name):
        return self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                         GLib.Variant("(s)", (name,)), "(b)").unpack()[0]

    def wait_for_owner(self, name, owned=True):
        wait_for(lambda: self.has_owner(name) == owned, what=f"{name} to be {'owned' if owned else 'free'}")

    def close(self):
        self.bus.close_sync(None)
        self.proc.terminate()
        self.proc.wait(10)
