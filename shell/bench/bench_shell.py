"""Benchmarks of the desktop shell against surf (same WebKitGTK) showing the same UI build:
cold start to first paint with the phases on the way, memory after load, what the tray costs, the
installed binary's size, asset requests per second, then a short run of the long mode (BENCH_GROWTH_MINUTES,
3 by default). With BENCH_LONG_MINUTES set (30 for the goal's figure), only the long mode
runs: memory of a signed-in shell with a running activity ticking on screen, sampled each minute.
Run under dbus-run-session; prints one figure per line. Every timing is a median with its spread
(min-max) over BENCH_RUNS runs: the machine is shared, so single runs mean little."""

import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import uuid
from pathlib import Path

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "e2e" / "desktop"))
from harness import (FRONT, ORIGIN, ORVELLA, Session, TrayWatcher, free_port, service_api,  # noqa: E402
                     store_sign_in, wait_for)

RUNS = int(os.environ.get("BENCH_RUNS", "10"))
WARMUPS = int(os.environ.get("BENCH_WARMUPS", "2"))
SETTLE_SECONDS = int(os.environ.get("BENCH_SETTLE_SECONDS", "60"))
LONG_MINUTES = float(os.environ.get("BENCH_LONG_MINUTES", "0"))
# The default bench's own memory-growth run: short, so that `make bench` stays a few minutes long.
GROWTH_MINUTES = float(os.environ.get("BENCH_GROWTH_MINUTES", "3"))
# The window of time each signed-in idle figure counts wakeups over.
IDLE_SECONDS = float(os.environ.get("BENCH_IDLE_SECONDS", "30"))
# The playing figure must end within the quiet minute after which the animations rest.
PLAYING_SECONDS = min(IDLE_SECONDS, 45)
BLOB = Path(os.environ.get("ORVELLA_ASSET_BLOB", REPO / "build" / "cmake" / "shell" / "generated" / "assets.bin"))
BUILD_DIR = Path(os.environ.get("ORVELLA_BUILD_DIR", BLOB.parents[2]))
MIB = 1048576

# Measurement switches of the shell and of WebKit; none of them is used by the product.
TRACE = {"ORVELLA_TRACE_STARTUP": "1"}
NO_TRAY = {"ORVELLA_BENCH_NO_TRAY": "1"}
NO_SANDBOX = {"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS": "1"}
# Long-mode variants that tell where idle growth comes from (measurement only): the page's CSS
# animations stopped, and the clock frozen with the tile's seconds written straight into its text.
LONG_NO_ANIMATION = os.environ.get("BENCH_LONG_NO_ANIMATION") == "1"
LONG_DOM_SECONDS = os.environ.get("BENCH_LONG_DOM_SECONDS") == "1"

# Helper processes whose first appearance marks a phase; command names are cut at 15 characters.
PROCESS_PHASES = {"WebKitNetworkPr": "network process", "xdg-dbus-proxy": "dbus proxy",
                  "bwrap": "bwrap", "WebKitWebProces": "web process"}


def check_front_matches_binary():
    """Stops when the shell's embedded UI is not the export surf is shown: the build packs the folder
    it was configured with (ORVELLA_FRONT_DIR at configure time), which may be an older export."""
    table = BUILD_DIR / "shell" / "generated" / "asset_table_data.cpp"
    if not table.exists():
        return
    packed = set(re.findall(r'^\s*\{"(/[^"]+)", orvella_asset_blob', table.read_text(), re.M))
    exported = {"/" + p.relative_to(FRONT).as_posix() for p in FRONT.rglob("*") if p.is_file()}
    if packed != exported:
        sys.exit(f"the shell in {BUILD_DIR} packs another UI export than {FRONT} "
                 f"({len(packed ^ exported)} files differ): rebuild it from that export, or set "
                 "ORVELLA_FRONT_DIR to the folder it was built from")


class Screen:
    """A bare X display with a black root, so a painted page is told apart by its colours."""

    def __init__(self, root):
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1600x1000x24", "-br",
                                      "-nolisten", "tcp"], pass_fds=[write_fd], stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            self.display = ":" + pipe.readline().strip()
        runtime = root / "run"
        runtime.mkdir(mode=0o700)
        self.env = dict(os.environ, DISPLAY=self.display, GDK_BACKEND="x11", NO_AT_BRIDGE="1",
                        HOME=str(root), XDG_DATA_HOME=str(root / "data"), XDG_CACHE_HOME=str(root / "cache"),
                        XDG_CONFIG_HOME=str(root / "config"), XDG_RUNTIME_DIR=str(runtime))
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


def read_comm(pid):
    try:
        return Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return ""


def pss_by_process(pid, fields=("Pss:",)):
    """PSS in KiB of the process and everything below it, summed per command name; other fields of
    smaps_rollup (summed) when `fields` names them."""
    usage = {}
    for p in descendants(pid):
        try:
            name = read_comm(p)
            for line in Path(f"/proc/{p}/smaps_rollup").read_text().splitlines():
                if line.startswith(fields):
                    usage[name] = usage.get(name, 0) + int(line.split()[1])
        except OSError:
            pass
    return usage


def context_switches(pid):
    """Context switches (voluntary and not) of each thread in the tree, by thread id: wakeups."""
    counts = {}
    for p in descendants(pid):
        for task in Path(f"/proc/{p}/task").glob("*"):
            try:
                counts[int(task.name)] = sum(int(line.split()[1]) for line in (task / "status").read_text().splitlines()
                                             if "ctxt_switches:" in line)
            except OSError:
                pass
    return counts


def wakeups_between(before, after):
    """Switches of the threads alive at both ends; short-lived threads take their counts with them."""
    return sum(after[t] - before[t] for t in after.keys() & before.keys())


def stop(proc):
    proc.terminate()
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


class ProcessWatch:
    """Notes when each helper process first shows up below `pid`, polling /proc every few ms."""

    def __init__(self, pid, start):
        self.pid, self.start, self.seen = pid, start, {}
        self.done = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while not self.done.is_set() and len(self.seen) < len(PROCESS_PHASES):
            now = time.monotonic() - self.start
            for p in descendants(self.pid)[1:]:
                phase = PROCESS_PHASES.get(read_comm(p))
                if phase:
                    self.seen.setdefault(phase + " started", now)
            time.sleep(0.003)

    def stop(self):
        self.done.set()
        self.thread.join()
        return dict(self.seen)


def time_to_first_paint(screen, cmd, extra_env=None, phases=None):
    """Seconds from exec until the screen shows a painted page (many colours, not a blank window).
    `phases`, if given, gets the seconds to each phase seen on the way: the window showing, helper
    processes starting and, for the shell, the milestones it traces."""
    baseline = screen.colours()
    trace = tempfile.TemporaryFile()
    env = dict(screen.env, **(extra_env or {}))
    start = time.monotonic()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=trace)
    watch = ProcessWatch(proc.pid, start)
    seen = {}
    try:
        while time.monotonic() - start < 30:
            colours = screen.colours()
            now = time.monotonic() - start
            if colours > baseline:
                seen.setdefault("window shown", now)
            if colours > baseline + 3:
                if phases is not None:
                    phases.update(seen)
                    phases.update(watch.stop())
                    phases.update(traced_phases(trace, start))
                return now, proc
            time.sleep(0.005)
        raise RuntimeError(f"no first paint from {cmd[0]}")
    except BaseException:
        stop(proc)
        raise
    finally:
        watch.stop()
        trace.close()


def traced_phases(trace, start):
    """The shell's own milestones ("orvella-trace <monotonic ms> <phase>"), as seconds from exec."""
    trace.seek(0)
    out = {}
    for line in trace.read().decode(errors="replace").splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3 and parts[0] == "orvella-trace":
            out.setdefault(parts[2], float(parts[1]) / 1000 - start)
    return out


def spread(values, scale=1000, unit="ms"):
    return (f"{statistics.median(values) * scale:.0f} {unit} "
            f"({min(values) * scale:.0f}-{max(values) * scale:.0f})")


def cold_start(screen, variants):
    """Times to first paint and each phase's times, per variant: the variants take turns run by run,
    so a change in the machine's load over the bench falls on all of them alike."""
    out = {name: ([], {}) for name in variants}
    for i in range(WARMUPS + RUNS):
        for name, (cmd, extra_env) in variants.items():
            seen = {}
            elapsed, proc = time_to_first_paint(screen, cmd, extra_env, seen)
            stop(proc)
            time.sleep(0.3)
            if i >= WARMUPS:
                times, phases = out[name]
                times.append(elapsed)
                for phase, at in seen.items():
                    phases.setdefault(phase, []).append(at)
    return out


def print_first_paint(shell_times, surf_times):
    print(f"cold start to first paint, median (min-max) of {RUNS}: orvella {spread(shell_times)}, "
          f"surf {spread(surf_times)}, ratio {statistics.median(shell_times) / statistics.median(surf_times):.2f} "
          f"(goal at most 0.90)")


def print_signed_in_start(tile_times, tile_phases, surf_times):
    print(f"signed-in cold start to the board drawn with the running tile, median (min-max) of {RUNS}: "
          f"orvella {spread(tile_times)}, against surf's first paint {spread(surf_times)}, ratio "
          f"{statistics.median(tile_times) / statistics.median(surf_times):.2f}")
    print_phases("orvella signed in", tile_phases)


def print_phases(name, phases):
    ordered = sorted(phases.items(), key=lambda p: statistics.median(p[1]))
    print(f"  {name} phases from exec, median (min-max): " +
          ", ".join(f"{phase} {spread(at)}" for phase, at in ordered))


def idle_figures(screen, cmd, extra_env=None):
    """PSS per process after the settle time, and wakeups and D-Bus messages per second over it."""
    monitor_log = tempfile.TemporaryFile()
    _, proc = time_to_first_paint(screen, cmd, extra_env)
    try:
        time.sleep(min(10, SETTLE_SECONDS / 2))  # past start-up's own traffic
        monitor = subprocess.Popen(["dbus-monitor", "--session"], stdout=monitor_log, stderr=subprocess.DEVNULL)
        switches = context_switches(proc.pid)
        began = time.monotonic()
        time.sleep(max(1, SETTLE_SECONDS - min(10, SETTLE_SECONDS / 2)))
        wakeups = wakeups_between(switches, context_switches(proc.pid)) / (time.monotonic() - began)
        stop(monitor)
        monitor_log.seek(0)
        messages = sum(1 for line in monitor_log.read().decode(errors="replace").splitlines()
                       if line.startswith(("signal ", "method call ", "method return ", "error ")))
        dbus_rate = messages / (time.monotonic() - began)
        return pss_by_process(proc.pid), wakeups, dbus_rate, focused_window_belongs_to(screen, proc.pid)
    finally:
        stop(proc)
        monitor_log.close()
        time.sleep(0.3)


def focused_window_belongs_to(screen, pid):
    """Whether the window the window manager marks active is the program's own (by its _NET_WM_PID)."""
    try:
        active = subprocess.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], env=screen.env, capture_output=True,
                                text=True, timeout=5).stdout.split()[-1]
        owner = subprocess.run(["xprop", "-id", active, "_NET_WM_PID"], env=screen.env, capture_output=True,
                               text=True, timeout=5).stdout.split()[-1]
        return int(owner) == pid
    except (OSError, ValueError, IndexError, subprocess.TimeoutExpired):
        return False


def signed_up_with_activity(service, start=False):
    """A fresh account with the activity "Deep work"; with `start`, it runs, started through the service
    as another device would."""
    def api(method, path, body=None, token=None):
        return service_api(service.origin, method, path, body, token)

    signup = api("POST", "auth/signup/", {
        "email": f"bench.{uuid.uuid4().hex[:10]}@example.com", "password": "correct-horse-1",
        "password_confirm": "correct-horse-1", "turnstile_token": "bench", "timezone": "UTC",
        "registration_source": "desktop"})
    token = signup["tokens"]["access"]
    activity = api("POST", "activities/", {"name": "Deep work", "icon": None, "icon_color": None, "parent_id": None,
                                           "trackable": True, "assignments": [], "goal": None}, token)
    if start:
        api("POST", "time-tracking/start/", {"activity_id": activity["id"]}, token)
    return signup


def shell_pid(session):
    return [p for p in descendants(session.driver.pid) if read_comm(p).startswith("orvella")][0]


def wakeups_per_second(pid, seconds):
    """Context switches of the shell and its web and network processes per second over `seconds`."""
    before, began = context_switches(pid), time.monotonic()
    time.sleep(seconds)
    after = context_switches(pid)
    return wakeups_between(before, after) / (time.monotonic() - began), per_command(before, after)


def per_command(before, after):
    """The same switches summed by the command name of each thread's process, for finding a cause."""
    out = {}
    for tid in after.keys() & before.keys():
        try:
            name = Path(f"/proc/{tid}/comm").read_text().strip()
        except OSError:
            name = "?"
        out[name] = out.get(name, 0) + after[tid] - before[tid]
    return out


RESTING = "return document.documentElement.classList.contains('page-resting')"


def move_pointer(session):
    """A real pointer move into the window, through the driver: input, as the page counts it."""
    session.cmd("POST", "/actions", {"actions": [{"type": "pointer", "id": "bench-mouse",
                                                  "parameters": {"pointerType": "mouse"},
                                                  "actions": [{"type": "pointerMove", "duration": 0, "x": 700,
                                                               "y": 650, "origin": "viewport"}]}]})
    session.cmd("DELETE", "/actions")


def signed_in_idle(root, screen, watcher):
    """Wakeups per second of a signed-in shell on its board with one activity running: the window
    shown (and focused, a window manager on screen) while its animations play, then once they rest
    (a quiet minute without input), then hidden through the tray's "Hide"."""
    from signin_test import Service

    service = Service()
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=screen.env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    session = None
    try:
        signup = signed_up_with_activity(service, start=True)
        # The page talks to the bench's service; the shell's own local service is another program.
        env = dict(screen.env, ORVELLA_LOCAL_SERVICE="off")
        items = len(watcher.items)
        session = Session(Env(root, env))
        store_sign_in(session, service.origin, signup)
        session.navigate(ORIGIN + "/track")
        tile = "[data-slot=activity-tile][title=\"Deep work\"][data-active=true]"
        wait_for(lambda: session.execute(f"return !!document.querySelector('{tile}')"), timeout=60,
                 what="the running tile")
        item = watcher.wait_for_item(items)
        if os.environ.get("BENCH_IDLE_NO_ANIMATION") == "1":
            # Measurement only: what the shown figure is without the running tile's motion.
            session.execute("const s = document.createElement('style');"
                            "s.textContent = '*, *::before, *::after { animation: none !important; }';"
                            "document.head.append(s);")
        pid = shell_pid(session)
        # Past the start's own traffic: the first reads, the live channel's opening, caches filling.
        time.sleep(min(10, SETTLE_SECONDS / 2))
        # Input just before, so the animations play for the whole count (they rest after a quiet minute).
        move_pointer(session)
        playing, playing_by = wakeups_per_second(pid, PLAYING_SECONDS)
        played_through = not session.execute(RESTING)
        wait_for(lambda: session.execute(RESTING), timeout=120, interval=1,
                 what="the animations to rest after a quiet minute")
        shown, shown_by = wakeups_per_second(pid, IDLE_SECONDS)
        watcher.click(item, "Hide")
        wait_for(lambda: session.execute("return document.visibilityState") == "hidden", timeout=20,
                 what="the page to know it is hidden")
        time.sleep(2)  # the page's own reaction to hiding
        hidden, hidden_by = wakeups_per_second(pid, IDLE_SECONDS)
        return {"shown": (shown, shown_by), "playing": (playing, playing_by, played_through),
                "hidden": (hidden, hidden_by)}
    finally:
        if session:
            session.quit()
        stop(wm)
        service.close()


RUNNING_TILE = "board with the running tile painted"


def signed_in_profile(root, screen, service):
    """The environment of a profile whose page storage holds a sign-in to `service`, an activity
    running; the page has shown the board once, as after any earlier day's use."""
    signup = signed_up_with_activity(service, start=True)
    home = root / "signed-in"
    env = dict(screen.env, HOME=str(home), XDG_DATA_HOME=str(home / "data"), XDG_CACHE_HOME=str(home / "cache"),
               XDG_CONFIG_HOME=str(home / "config"), ORVELLA_LOCAL_SERVICE="off")
    session = Session(Env(root, env))
    try:
        store_sign_in(session, service.origin, signup)
        session.navigate(ORIGIN + "/track")
        wait_for(lambda: session.execute("return !!document.querySelector("
                                         "'[data-slot=activity-tile][data-active=true]')"),
                 timeout=60, what="the running tile")
    finally:
        session.quit()
    return env


def time_to_running_tile(env):
    """Seconds from exec until the shell's page says it has painted the board with the running tile."""
    trace = tempfile.TemporaryFile()
    start = time.monotonic()
    proc = subprocess.Popen([str(ORVELLA)], env=dict(env, **TRACE), stdout=subprocess.DEVNULL, stderr=trace)
    try:
        while time.monotonic() - start < 30:
            phases = traced_phases(trace, start)
            if RUNNING_TILE in phases:
                return phases
            time.sleep(0.005)
        raise RuntimeError("the shell never painted the board with the running tile")
    finally:
        stop(proc)
        trace.close()
        time.sleep(0.3)


def signed_in_start(root, screen):
    """Exec to the board drawn with the running tile for a signed-in user, with the page's phases."""
    from signin_test import Service

    service = Service()
    try:
        env = signed_in_profile(root, screen, service)
        runs = [time_to_running_tile(env) for _ in range(WARMUPS + RUNS)][WARMUPS:]
    finally:
        service.close()
    phases = {}
    for run in runs:
        for phase, at in run.items():
            phases.setdefault(phase, []).append(at)
    return [run[RUNNING_TILE] for run in runs], phases


def print_signed_in_idle(figures):
    shown, shown_by = figures["shown"]
    playing, playing_by, played_through = figures["playing"]
    hidden, hidden_by = figures["hidden"]
    print(f"signed-in idle wakeups per second over {IDLE_SECONDS:g} s, one activity running on the board "
          f"(shell, web and network processes): window shown, its animations resting after a quiet minute "
          f"{shown:.1f} (goal at most 15), hidden in the tray {hidden:.1f} (goal at most 2)")
    print(f"  window shown while the running tile's animations play (measurement): {playing:.1f}"
          f" over {PLAYING_SECONDS:g} s" + ("" if played_through else " (they began to rest before the count ended)"))
    for name, by, seconds in (("shown, resting", shown_by, IDLE_SECONDS), ("shown, playing", playing_by, PLAYING_SECONDS),
                              ("hidden", hidden_by, IDLE_SECONDS)):
        print(f"  {name}, per thread name: " +
              ", ".join(f"{comm} {n / seconds:.1f}" for comm, n in sorted(by.items(), key=lambda p: -p[1]) if n))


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
    # The root, as the shell loads it: the app routes "/index.html" to its not-found page.
    return proc, f"http://127.0.0.1:{port}/"


class Env:
    """The part of the desktop test harness a driven session needs."""

    def __init__(self, root, env):
        self.root, self.env = root, env


def asset_requests_per_second(root):
    """Fetches every embedded file in turn from inside the shell's page for five seconds."""
    paths = ["/" + p.relative_to(FRONT).as_posix() for p in FRONT.rglob("*") if p.is_file()]
    session = Session(Env(root, dict(os.environ)))
    try:
        result = session.execute_async(
            "const paths = args[0]; let n = 0; const end = performance.now() + 5000;"
            "while (performance.now() < end) { await (await fetch(paths[n % paths.length])).arrayBuffer(); n++; }"
            "return n / 5;", paths)
        return result["value"]
    finally:
        session.quit()


def installed_size(root):
    """The binary as installed (stripped, debug information beside it) and its debug file, in bytes."""
    prefix = root / "install"
    subprocess.run(["cmake", "--install", str(BUILD_DIR), "--prefix", str(prefix), "--component", "shell"],
                   check=True, stdout=subprocess.DEVNULL)
    return (prefix / "bin" / "orvella").stat().st_size, (prefix / "bin" / ".debug" / "orvella.debug").stat().st_size


def report_size(root):
    try:
        stripped, debug = installed_size(root)
    except (subprocess.CalledProcessError, OSError) as error:
        print(f"installed binary size: not measured ({error})")
        return
    payload = BLOB.stat().st_size if BLOB.exists() else 0
    goal = payload + 1.5 * MIB
    print(f"installed binary (stripped) {stripped / MIB:.2f} MiB, goal at most compressed asset payload "
          f"{payload / MIB:.2f} MiB + 1.5 MiB = {goal / MIB:.2f} MiB, ratio {stripped / goal:.2f}; "
          f"code and linked parts beyond the payload {(stripped - payload) / MIB:.2f} MiB; "
          f"separate debug file {debug / MIB:.2f} MiB; unstripped build {ORVELLA.stat().st_size / MIB:.2f} MiB")


def main():
    check_front_matches_binary()
    root = Path(tempfile.mkdtemp(prefix="orvella-bench-"))
    screen = Screen(root)
    nginx, front_url = nginx_serving_front(root)
    # A notification-area host, as a desktop has, so the tray registers and exports its menu.
    watcher = TrayWatcher()
    try:
        shell_cmd = [str(ORVELLA)]
        surf_cmd = ["surf", front_url]
        runs = cold_start(screen, {
            "orvella": (shell_cmd, TRACE),
            "surf": (surf_cmd, None),
            "orvella without tray": (shell_cmd, {**TRACE, **NO_TRAY}),
            "orvella without sandbox": (shell_cmd, {**TRACE, **NO_SANDBOX}),
        })
        shell_times, surf_times = runs["orvella"][0], runs["surf"][0]
        print_first_paint(shell_times, surf_times)
        for name in ("orvella without tray", "orvella without sandbox"):
            times = runs[name][0]
            print(f"  {name} (measurement only): {spread(times)}, "
                  f"ratio to surf {statistics.median(times) / statistics.median(surf_times):.2f}")
        for name, (_, phases) in runs.items():
            print_phases(name, phases)
        print_signed_in_start(*signed_in_start(root, screen), surf_times)

        # One program on screen at a time, so each one's first paint is seen against a bare root. A
        # window manager gives each new window the focus, as on a desktop: on a bare X server only a
        # program that asks for the focus itself gets it, and a focused text field's caret costs
        # WebKit a hundred-odd wakeups a second, so the comparison would not be even.
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=screen.env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(1)
            usage, wakeups, dbus, focus = {}, {}, {}, {}
            for name, cmd, extra in (("orvella", shell_cmd, None), ("orvella without tray", shell_cmd, NO_TRAY),
                                     ("surf", surf_cmd, None)):
                usage[name], wakeups[name], dbus[name], focus[name] = idle_figures(screen, cmd, extra)
        finally:
            stop(wm)
        total = {name: sum(per.values()) for name, per in usage.items()}
        print(f"memory {SETTLE_SECONDS} s after load (PSS incl. web and network processes): "
              f"orvella {total['orvella'] / 1024:.1f} MiB, surf {total['surf'] / 1024:.1f} MiB, "
              f"ratio {total['orvella'] / total['surf']:.2f} (goal at most 0.90)")
        for name, per in usage.items():
            print(f"  {name} per process: " +
                  ", ".join(f"{comm} {kib / 1024:.1f} MiB" for comm, kib in sorted(per.items(), key=lambda p: -p[1])))
        print("tray cost (with against without the notification-area icon, a host on the bus): "
              f"start to first paint {statistics.median(shell_times) * 1000:.0f} against "
              f"{statistics.median(runs['orvella without tray'][0]) * 1000:.0f} ms; "
              f"memory {total['orvella'] / 1024:.1f} against {total['orvella without tray'] / 1024:.1f} MiB; "
              f"idle wakeups {wakeups['orvella']:.1f} against {wakeups['orvella without tray']:.1f} per second; "
              f"idle D-Bus messages {dbus['orvella']:.2f} against {dbus['orvella without tray']:.2f} per second")
        print(f"  surf idle: wakeups {wakeups['surf']:.1f} per second, D-Bus messages {dbus['surf']:.2f} per second")
        print("  window focused during the idle figures (a window manager on screen): " +
              ", ".join(f"{name} {'yes' if focused else 'no'}" for name, focused in focus.items()))

        print_signed_in_idle(signed_in_idle(root, screen, watcher))

        report_size(root)
        print(f"asset requests served per second (fetch from the page, all files in turn): "
              f"{asset_requests_per_second(root) or 0:.0f}")
    finally:
        watcher.close()
        stop(nginx)
        screen.close()
        shutil.rmtree(root, ignore_errors=True)


def long_mode(minutes):
    """Idle growth of a signed-in shell with a running activity ticking on screen."""
    from signin_test import Service

    check_front_matches_binary()
    root = Path(tempfile.mkdtemp(prefix="orvella-bench-long-"))
    screen = Screen(root)
    service = Service()
    session = None
    try:
        signup = signed_up_with_activity(service)
        session = Session(Env(root, screen.env))
        store_sign_in(session, service.origin, signup)
        session.navigate(ORIGIN + "/track")
        tile = "[data-slot=activity-tile][title=\"Deep work\"]"
        try:
            wait_for(lambda: session.execute(f"return !!document.querySelector('{tile}')"), timeout=60,
                     what="the activity tile")
        except AssertionError:
            # Say what the window shows instead, so a failed run can be told from a slow one.
            print("window at", session.execute("return location.href"), "shows:",
                  session.execute("return document.body.innerText.slice(0, 400)"), flush=True)
            raise
        element = session.cmd("POST", "/element", {"using": "css selector", "value": tile})
        session.cmd("POST", f"/element/{next(iter(element.values()))}/click", {})
        ticking = (f"return Number(document.querySelector('{tile}[data-active=true]')"
                   "?.getAttribute('data-tracked-seconds') ?? -1)")
        wait_for(lambda: session.execute(ticking) >= 2, timeout=20, what="the running activity to tick")
        if LONG_NO_ANIMATION:
            session.execute("const s = document.createElement('style');"
                            "s.textContent = '*, *::before, *::after { animation: none !important; }';"
                            "document.head.append(s);")
        if LONG_DOM_SECONDS:
            # No re-render follows a frozen clock; a timer writes the seconds into the text node.
            session.execute(
                "const frozen = Date.now(); Date.now = () => frozen;"
                f"const tile = document.querySelector('{tile}[data-active=true]');"
                "const text = tile.querySelector('[data-slot=tile-time]').firstChild;"
                "let n = Number(tile.getAttribute('data-tracked-seconds'));"
                "setInterval(() => { n++; text.data = `${Math.floor(n / 60)}:${String(n % 60).padStart(2, '0')}`;"
                " tile.setAttribute('data-tracked-seconds', String(n)); }, 1000);")
        shell = shell_pid(session)
        time.sleep(SETTLE_SECONDS)
        samples, anonymous = [], []
        for minute in range(int(minutes) + 1):
            if minute:
                time.sleep(60)
            per = pss_by_process(shell)
            samples.append(sum(per.values()))
            # Anonymous memory (heaps, JIT, buffers): unlike PSS or USS it does not move when another
            # program using the same libraries starts or quits, so growth within one run shows in it.
            own = pss_by_process(shell, ("Anonymous:",))
            anonymous.append(sum(own.values()))
            print(f"  minute {minute}: PSS {samples[-1] / 1024:.1f} MiB, anonymous {anonymous[-1] / 1024:.1f} MiB "
                  f"({', '.join(f'{c} {k / 1024:.1f}' for c, k in sorted(own.items(), key=lambda p: -p[1]))}) "
                  f"({', '.join(f'{c} {k / 1024:.1f}' for c, k in sorted(per.items(), key=lambda p: -p[1]))}); "
                  f"tracked seconds on screen {session.execute(ticking)}", flush=True)
        growth = (samples[-1] - samples[0]) / 1024
        # The collector makes single samples swing by tens of MiB; the fitted line shows the trend.
        trend = statistics.linear_regression(range(len(samples)), samples).slope * (len(samples) - 1) / 1024
        anonymous_trend = statistics.linear_regression(range(len(anonymous)), anonymous).slope * (len(anonymous) - 1) / 1024
        variant = "".join([", CSS animations stopped" if LONG_NO_ANIMATION else "",
                           ", seconds written into the DOM" if LONG_DOM_SECONDS else ""])
        print(f"idle memory growth over {minutes:g} minutes with a running activity on screen "
              f"(driven shell{variant}, after {SETTLE_SECONDS} s settle): last minus first sample {growth:+.2f} MiB, "
              f"fitted trend {trend:+.2f} MiB (largest {max(samples) / 1024:.1f}, smallest "
              f"{min(samples) / 1024:.1f} MiB; goal under 2 MiB over 30 minutes, BENCH_LONG_MINUTES=30); "
              f"anonymous memory last minus first "
              f"{(anonymous[-1] - anonymous[0]) / 1024:+.2f} MiB, fitted trend {anonymous_trend:+.2f} MiB")
    finally:
        if session:
            session.quit()
        service.close()
        screen.close()
        shutil.rmtree(root, ignore_errors=True)


def start_only():
    """Only the cold-start figures (BENCH_ONLY=start): first paint against surf, and signed in."""
    check_front_matches_binary()
    root = Path(tempfile.mkdtemp(prefix="orvella-bench-start-"))
    screen = Screen(root)
    nginx, front_url = nginx_serving_front(root)
    watcher = TrayWatcher()
    try:
        runs = cold_start(screen, {"orvella": ([str(ORVELLA)], TRACE), "surf": (["surf", front_url], None)})
        shell_times, surf_times = runs["orvella"][0], runs["surf"][0]
        print_first_paint(shell_times, surf_times)
        for name, (_, phases) in runs.items():
            print_phases(name, phases)
        print_signed_in_start(*signed_in_start(root, screen), surf_times)
    finally:
        watcher.close()
        stop(nginx)
        screen.close()
        shutil.rmtree(root, ignore_errors=True)


def idle_only():
    """Only the signed-in idle figures (BENCH_ONLY=idle), for working on what wakes the shell."""
    check_front_matches_binary()
    root = Path(tempfile.mkdtemp(prefix="orvella-bench-idle-"))
    screen = Screen(root)
    watcher = TrayWatcher()
    try:
        print_signed_in_idle(signed_in_idle(root, screen, watcher))
    finally:
        watcher.close()
        screen.close()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    if LONG_MINUTES > 0:
        long_mode(LONG_MINUTES)
    elif os.environ.get("BENCH_ONLY") == "idle":
        idle_only()
    elif os.environ.get("BENCH_ONLY") == "start":
        start_only()
    else:
        main()
        if GROWTH_MINUTES > 0:
            long_mode(GROWTH_MINUTES)
