"""Benchmarks of the desktop shell against surf (same WebKitGTK) showing the same UI build:
cold start to first paint, memory after load, binary size, asset requests per second.
Run under dbus-run-session; prints one figure per line."""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "e2e" / "desktop"))
from harness import FRONT, ORVELLA, Session, free_port  # noqa: E402

RUNS = int(os.environ.get("BENCH_RUNS", "10"))
WARMUPS = int(os.environ.get("BENCH_WARMUPS", "2"))
SETTLE_SECONDS = int(os.environ.get("BENCH_SETTLE_SECONDS", "60"))
BLOB = Path(os.environ.get("ORVELLA_ASSET_BLOB", REPO / "build" / "cmake" / "shell" / "generated" / "assets.bin"))


class Screen:
    """A bare X display with a black root, so a painted page is told apart by its colours."""

    def __init__(self, root):
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1600x1000x24", "-br",
                                      "-nolisten", "tcp"], pass_fds=[write_fd], stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            self.display = ":" + pipe.readline().strip()
        self.env = dict(os.environ, DISPLAY=self.display, GDK_BACKEND="x11", NO_AT_BRIDGE="1",
                        HOME=str(root), XDG_DATA_HOME=str(root / "data"), XDG_CACHE_HOME=str(root / "cache"),
                        XDG_CONFIG_HOME=str(root / "config"))
        os.environ["DISPLAY"] = self.display
        Gdk.init([])
        self.gdk_display = Gdk.Display.open(self.display)
        self.root = self.gdk_display.get_default_screen().get_root_window()

    def colours(self):
        pixbuf = Gdk.pixbuf_get_from_window(self.root, 0, 0, 1600, 1000)
        data = pixbuf.get_pixels()
        stride, channels = pixbuf.get_rowstride(), pixbuf.get_n_channels()
        seen = set()
        for y in range(0, 1000, 10):
            row = y * stride
            for x in range(0, 1600, 10):
                i = row + x * channels
                seen.add(data[i:i + 3])
        return len(seen)

    def close(self):
        self.xvfb.terminate()
        self.xvfb.wait()


def descendants(pid):
    out, todo = [pid], [pid]
    while todo:
        p = todo.pop()
        for task in Path(f"/proc/{p}/task").glob("*"):
            try:
                children = (task / "children").read_text().split()
            except OSError:
                continue
            for c in map(int, children):
                out.append(c)
                todo.append(c)
    return out


def pss_by_process(pid):
    """PSS in KiB of the process and everything below it, summed per command name."""
    usage = {}
    for p in descendants(pid):
        try:
            name = Path(f"/proc/{p}/comm").read_text().strip()
            for line in Path(f"/proc/{p}/smaps_rollup").read_text().splitlines():
                if line.startswith("Pss:"):
                    usage[name] = usage.get(name, 0) + int(line.split()[1])
        except OSError:
            pass
    return usage


def stop(proc):
    proc.terminate()
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def web_process_started(pid):
    return any(Path(f"/proc/{p}/comm").read_text().startswith("WebKitWebProces")
               for p in descendants(pid) if Path(f"/proc/{p}").exists())


def time_to_first_paint(screen, cmd, phases=None):
    """Seconds from exec until the screen shows a painted page (many colours, not a blank window).
    `phases`, if given, gets the seconds until the window shows and until the web process runs."""
    baseline = screen.colours()
    start = time.monotonic()
    proc = subprocess.Popen(cmd, env=screen.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seen = {}
    try:
        while time.monotonic() - start < 30:
            colours = screen.colours()
            now = time.monotonic() - start
            if colours > baseline:
                seen.setdefault("window shown", now)
            if "web process running" not in seen:
                try:
                    if web_process_started(proc.pid):
                        seen["web process running"] = now
                except OSError:
                    pass
            if colours > baseline + 3:
                if phases is not None:
                    phases.update(seen)
                return now, proc
            time.sleep(0.005)
        raise RuntimeError(f"no first paint from {cmd[0]}")
    except BaseException:
        stop(proc)
        raise


def cold_start(screen, cmd):
    """Median seconds to first paint, and the median of each phase seen on the way."""
    times, phases = [], {}
    for i in range(WARMUPS + RUNS):
        seen = {}
        elapsed, proc = time_to_first_paint(screen, cmd, seen)
        stop(proc)
        time.sleep(0.3)
        if i >= WARMUPS:
            times.append(elapsed)
            for phase, at in seen.items():
                phases.setdefault(phase, []).append(at)
    return statistics.median(times), {phase: statistics.median(at) for phase, at in phases.items()}


def nginx_serving_front(root):
    port = free_port()
    conf = root / "nginx.conf"
    conf.write_text(f"""
daemon off; worker_processes 1; pid {root}/nginx.pid; error_log {root}/nginx-error.log;
events {{ worker_connections 256; }}
http {{ include /etc/nginx/mime.types; access_log off;
  server {{ listen 127.0.0.1:{port}; root {FRONT};
    location / {{ try_files $uri $uri.html $uri/index.html /index.html; }} }} }}
""")
    proc = subprocess.Popen(["nginx", "-c", str(conf)], stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    return proc, f"http://127.0.0.1:{port}/index.html"


def asset_requests_per_second(root):
    """Fetches every embedded file in turn from inside the shell's page for five seconds."""
    class Env:
        pass
    desktop = Env()
    desktop.root = root
    screen_env = dict(os.environ)
    desktop.env = screen_env
    paths = ["/" + p.relative_to(FRONT).as_posix() for p in FRONT.rglob("*") if p.is_file()]
    session = Session(desktop)
    try:
        result = session.execute_async(
            "const paths = args[0]; let n = 0; const end = performance.now() + 5000;"
            "while (performance.now() < end) { await (await fetch(paths[n % paths.length])).arrayBuffer(); n++; }"
            "return n / 5;", paths)
        return result["value"]
    finally:
        session.quit()


def main():
    root = Path(tempfile.mkdtemp(prefix="orvella-bench-"))
    screen = Screen(root)
    nginx, front_url = nginx_serving_front(root)
    try:
        shell_cmd = [str(ORVELLA)]
        surf_cmd = ["surf", front_url]
        shell_start, shell_phases = cold_start(screen, shell_cmd)
        surf_start, surf_phases = cold_start(screen, surf_cmd)
        print(f"cold start to first paint, median of {RUNS}: orvella {shell_start * 1000:.0f} ms, "
              f"surf {surf_start * 1000:.0f} ms, ratio {shell_start / surf_start:.2f}")
        for name, phases in (("orvella", shell_phases), ("surf", surf_phases)):
            print(f"  {name} phases from exec (median): " +
                  ", ".join(f"{phase} {at * 1000:.0f} ms" for phase, at in sorted(phases.items(), key=lambda p: p[1])))

        # One program on screen at a time, so each one's first paint is seen against a bare root.
        usage = {}
        for name, cmd in (("orvella", shell_cmd), ("surf", surf_cmd)):
            _, proc = time_to_first_paint(screen, cmd)
            time.sleep(SETTLE_SECONDS)
            usage[name] = pss_by_process(proc.pid)
            stop(proc)
            time.sleep(0.3)
        total = {name: sum(per.values()) for name, per in usage.items()}
        print(f"memory {SETTLE_SECONDS} s after load (PSS incl. web and network processes): "
              f"orvella {total['orvella'] / 1024:.1f} MiB, surf {total['surf'] / 1024:.1f} MiB, "
              f"ratio {total['orvella'] / total['surf']:.2f}")
        for name, per in usage.items():
            print(f"  {name} per process: " +
                  ", ".join(f"{comm} {kib / 1024:.1f} MiB" for comm, kib in sorted(per.items(), key=lambda p: -p[1])))

        binary = ORVELLA.stat().st_size
        payload = BLOB.stat().st_size if BLOB.exists() else 0
        raw = sum(p.stat().st_size for p in FRONT.rglob("*") if p.is_file())
        print(f"binary size {binary / 1048576:.2f} MiB; compressed asset payload {payload / 1048576:.2f} MiB "
              f"({raw / 1048576:.2f} MiB uncompressed); code without assets {(binary - payload) / 1048576:.2f} MiB")

        print(f"asset requests served per second (fetch from the page, all files in turn): "
              f"{asset_requests_per_second(root) or 0:.0f}")
    finally:
        stop(nginx)
        screen.close()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
