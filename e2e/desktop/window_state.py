"""The main window's state as the window manager holds it: minimised ("hidden") or shown."""

import subprocess

from harness import command_name, descendants


def main_window(desktop, session):
    """The X window id of the shell's main window (the shell started by this session's driver)."""
    shells = [pid for pid in descendants(session.driver.pid) if command_name(pid) == "orvella"]
    ids = [wid for wid, pid, _ in desktop.windows() if pid in shells]
    return ids[0] if ids else None


def minimise(desktop, window):
    subprocess.run(["xdotool", "windowminimize", window], env=desktop.env, check=True)


def hidden(desktop, window):
    state = subprocess.run(["xprop", "-id", window, "_NET_WM_STATE"], env=desktop.env,
                           capture_output=True, text=True).stdout
    return "_NET_WM_STATE_HIDDEN" in state
