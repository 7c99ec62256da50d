"""Real desktops for the end-to-end tests, each started headless in a session of its own: an X
server (Xvfb) bare or with a window manager (openbox, GNOME's mutter as an X11 window manager,
KWin), and the Wayland compositors GNOME's mutter and weston with their Xwayland.

A desktop is started either before the program (and waited for until it manages windows) or
together with it (not waited for, as at the start of a login session). Each desktop has its own
D-Bus session bus and runtime folder, so nothing of the user's or another test's session is
touched. `DESKTOP_T.open (name)` starts one; it is a context manager.

Also usable from the command line, to count how the window opens on each desktop, or to run a
command (a test suite) on one:
    python3 desktops.py count <program> [--launches N] [--desktops a,b] [--modes before,together]
    python3 desktops.py run <desktop> -- <command>...
"""
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from sonvella_driver import run, wait_for

SCREEN_WIDTH = 1920
SCREEN_HEIGHT = 1080


def start_x_server(width=SCREEN_WIDTH, height=SCREEN_HEIGHT, extra_args=()):
    """An Xvfb of its own on a free display number, kept from resetting when its last client
    leaves: returns (process, display)."""
    read_end, write_end = os.pipe()
    process = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % (width, height), "-nolisten", "tcp",
         "-noreset"] + list(extra_args),
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        number = numbers.readline().strip()
    if not number:
        process.kill()
        process.wait()
        raise RuntimeError("Xvfb did not start")
    return process, ":" + number


def stop_process_group(process, deadline=10):
    """Ends a process started in a session of its own, and everything it started."""
    if process is None or process.poll() is not None:
        return
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            return
        try:
            process.wait(timeout=deadline)
            return
        except subprocess.TimeoutExpired:
            continue


class DESKTOP_T:
    """One headless desktop session. `env` is the environment a program of the session starts
    with (DISPLAY, XAUTHORITY, the session bus, XDG_RUNTIME_DIR)."""

    # name: (how the X display is made, the window manager's command or None)
    X11_WINDOW_MANAGERS = {
        "bare": None,
        "openbox": ["openbox", "--sm-disable"],
        "mutter-x11": ["mutter", "--x11", "--replace", "--sm-disable"],
        "kwin-x11": ["kwin_x11", "--replace"],
    }
    WAYLAND_COMPOSITORS = ("mutter-wayland", "weston")
    NAMES = tuple(X11_WINDOW_MANAGERS) + WAYLAND_COMPOSITORS

    def __init__(self, name, screen=(SCREEN_WIDTH, SCREEN_HEIGHT)):
        if name not in self.NAMES:
            raise ValueError("no desktop named " + name)
        self.name = name
        self.screen = screen
        self.runtime = tempfile.mkdtemp(prefix="sonvella_desktop_")
        os.chmod(self.runtime, 0o700)
        self.log_path = os.path.join(self.runtime, "desktop.log")
        self.x_server = None
        self.session = None
        self.env = {}

    @staticmethod
    def missing(name):
        """Why the desktop cannot run here (a program not installed), or None."""
        needed = {"mutter-wayland": ["mutter", "Xwayland"], "weston": ["weston", "Xwayland"]}.get(name)
        if needed is None:
            command = DESKTOP_T.X11_WINDOW_MANAGERS.get(name)
            needed = ["Xvfb"] + ([command[0]] if command else [])
        for program in needed + ["dbus-run-session"]:
            if shutil.which(program) is None:
                return program + " is not installed"
        return None

    @classmethod
    def open(cls, name, wait=True, screen=(SCREEN_WIDTH, SCREEN_HEIGHT)):
        """A started desktop (see start) with a screen of `screen` pixels."""
        desktop = cls(name, screen)
        try:
            desktop.start(wait)
        except BaseException:
            desktop.close()
            raise
        return desktop

    # --- life cycle -------------------------------------------------------------------------
    def start(self, wait=True):
        """Starts the desktop. With `wait` it returns once the desktop manages windows; without,
        once its X display answers (a Wayland compositor's Xwayland needs the compositor first)."""
        base = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, HOME=self.runtime)
        for variable in ("DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "XAUTHORITY", "DESKTOP_SESSION",
                         "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE"):
            base.pop(variable, None)
        log = open(self.log_path, "w")
        # The session bus lives as long as the desktop: its address is written for the programs
        # started in the session, and the desktop runs under it.
        address_path = os.path.join(self.runtime, "bus-address")
        shell = 'echo "$DBUS_SESSION_BUS_ADDRESS" > "%s"; exec "$@"' % address_path
        if self.name in self.X11_WINDOW_MANAGERS:
            self.x_server, display = start_x_server(*self.screen)
            base["DISPLAY"] = display
            command = self.X11_WINDOW_MANAGERS[self.name] or ["sleep", "infinity"]
        elif self.name == "mutter-wayland":
            base.pop("DISPLAY", None)
            command = ["mutter", "--headless", "--wayland", "--virtual-monitor",
                       "%dx%d" % self.screen, "--sm-disable"]
        else:
            base.pop("DISPLAY", None)
            command = ["weston", "--backend=headless-backend.so", "--xwayland", "--idle-time=0",
                       "--width=%d" % self.screen[0], "--height=%d" % self.screen[1], "--socket=wayland-sonvella"]
        self.session = subprocess.Popen(["dbus-run-session", "--", "sh", "-c", shell, "sh"] + command,
                                        env=base, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                        start_new_session=True)
        log.close()
        address = wait_for(lambda: self._read(address_path), deadline=30, what="the desktop's session bus")
        self.env = dict(DISPLAY=base.get("DISPLAY"), XDG_RUNTIME_DIR=self.runtime, DBUS_SESSION_BUS_ADDRESS=address)
        if self.name in self.WAYLAND_COMPOSITORS:
            self.env.update(wait_for(self._xwayland_display, deadline=60, what=self.name + "'s Xwayland display"))
            self.env["WAYLAND_DISPLAY"] = "wayland-sonvella" if self.name == "weston" else "wayland-0"
        # A Wayland compositor manages X windows once its X display answers; an X11 window manager
        # once it has announced itself on the root window.
        if wait or self.name in self.WAYLAND_COMPOSITORS:
            wait_for(self._answers, deadline=60, what=self.name + "'s X display")
        if wait and self.X11_WINDOW_MANAGERS.get(self.name):
            wait_for(self._manages_windows, deadline=60, what=self.name + " to manage windows")
        return self

    def close(self):
        stop_process_group(self.session)
        stop_process_group(self.x_server)
        shutil.rmtree(self.runtime, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # --- waits ------------------------------------------------------------------------------
    @staticmethod
    def _read(path):
        try:
            with open(path) as f:
                return f.read().strip()
        except FileNotFoundError:
            return None

    def _check_alive(self):
        if self.session.poll() is not None:
            raise RuntimeError("%s ended (code %d): %s" % (self.name, self.session.returncode,
                                                          (self._read(self.log_path) or "")[-2000:]))

    def _xwayland_display(self):
        """The Xwayland display the compositor's log names, with mutter's authority file."""
        self._check_alive()
        text = self._read(self.log_path) or ""
        found = re.search(r"Using public X11 display (:\d+)", text) or re.search(r"listening on display (:\d+)", text)
        if not found:
            return None
        found_env = {"DISPLAY": found.group(1)}
        authorities = glob.glob(os.path.join(self.runtime, ".mutter-Xwaylandauth.*"))
        if self.name == "mutter-wayland":
            if not authorities:
                return None
            found_env["XAUTHORITY"] = authorities[0]
        return found_env

    def _answers(self):
        self._check_alive()
        return run("xdpyinfo", env=self.full_env()).returncode == 0

    def _manages_windows(self):
        self._check_alive()
        return "window id" in run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", env=self.full_env()).stdout

    def full_env(self, extra=None):
        """The environment of a program started in this session."""
        env = dict(os.environ)
        for variable in ("DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "XAUTHORITY"):
            env.pop(variable, None)
        env.update({k: v for k, v in self.env.items() if v is not None})
        env.update(extra or {})
        return env


def frame_geometry(window):
    """The window as the screen shows it: (x, y, width, height) of its frame, the window manager's
    title bar and borders (_NET_FRAME_EXTENTS) around the program's own window included, in root
    coordinates, and the program's own window's (width, height); None while it is not shown."""
    info = run("xwininfo", "-id", window).stdout
    values = dict(re.findall(r"^\s*(Absolute upper-left [XY]|Width|Height|Map State):\s*(\S+)", info, re.M))
    if values.get("Map State") != "IsViewable":
        return None
    x, y = int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])
    width, height = int(values["Width"]), int(values["Height"])
    extents = re.search(r"= (\d+), (\d+), (\d+), (\d+)", run("xprop", "-id", window, "_NET_FRAME_EXTENTS").stdout)
    left, right, top, bottom = (int(v) for v in extents.groups()) if extents else (0, 0, 0, 0)
    return (x - left, y - top, width + left + right, height + top + bottom), (width, height)


def settled_geometry(app, deadline=30.0, quiet=1.0):
    """frame_geometry once it has stopped changing for `quiet` seconds: a window manager may still
    place or resize a window after it first shows."""
    last = [None, 0.0]

    def unchanged():
        window = app.find_window_of_any_size()
        geometry = frame_geometry(window) if window else None
        now = time.monotonic()
        if geometry != last[0]:
            last[0], last[1] = geometry, now
            return None
        return geometry if geometry and now - last[1] >= quiet else None

    return wait_for(unchanged, deadline=deadline, what="the window to settle", poll=0.1)


def describe(geometry, screen=(SCREEN_WIDTH, SCREEN_HEIGHT), slack=2):
    """"WxH centred" (the program's own window's size; its frame's centre within `slack` pixels of
    the screen's), or "WxH at X,Y" (where its frame is)."""
    (x, y, width, height), size = geometry
    centred = abs(2 * x + width - screen[0]) <= 2 * slack and abs(2 * y + height - screen[1]) <= 2 * slack
    return "%dx%d %s" % (size[0], size[1], "centred" if centred else "frame %dx%d at %d,%d" % (width, height, x, y))


class CURRENT_DISPLAY_T:
    """Points this process's X tools (xdotool, import, xprop) at a desktop's display while in use."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.saved = {}

    def __enter__(self):
        for variable in ("DISPLAY", "XAUTHORITY"):
            self.saved[variable] = os.environ.get(variable)
            value = self.desktop.env.get(variable)
            if value is None:
                os.environ.pop(variable, None)
            else:
                os.environ[variable] = value
        return self.desktop

    def __exit__(self, *exc):
        for variable, value in self.saved.items():
            if value is None:
                os.environ.pop(variable, None)
            else:
                os.environ[variable] = value


def count(program, launches, desktops, modes):
    """Starts the program `launches` times as the first client of a fresh session of each desktop
    and prints how its window opened: its size and whether it is centred."""
    from sonvella_driver import SONVELLA_APP_T
    for name in desktops:
        reason = DESKTOP_T.missing(name)
        if reason:
            print("%-15s skipped: %s" % (name, reason), flush=True)
            continue
        for mode in modes:
            tally = {}
            for _ in range(launches):
                try:
                    with DESKTOP_T.open(name, wait=(mode == "before")) as desktop, CURRENT_DISPLAY_T(desktop):
                        app = SONVELLA_APP_T(program, env=desktop.env)
                        with app.start(wait_for_window=False):
                            outcome = describe(settled_geometry(app))
                except Exception as error:
                    outcome = "failed: " + (str(error).splitlines() or [repr(error)])[0][:80]
                tally[outcome] = tally.get(outcome, 0) + 1
            print("%-15s %-9s %s" % (name, mode, ", ".join("%s: %d" % item for item in sorted(tally.items()))),
                  flush=True)


def run_under(name, command):
    """Runs a command in a session of the desktop (started first and waited for); its exit code."""
    reason = DESKTOP_T.missing(name)
    if reason:
        print("SKIPPED: %s: %s" % (name, reason), flush=True)
        return 0
    with DESKTOP_T.open(name) as desktop:
        print("desktop: %s on %s" % (name, desktop.env["DISPLAY"]), flush=True)
        return subprocess.run(command, env=desktop.full_env(), check=False).returncode


if __name__ == "__main__":
    import argparse
    parser = argparse.ArgumentParser()
    commands = parser.add_subparsers(dest="command", required=True)
    counting = commands.add_parser("count", help="count how the window opens on each desktop")
    counting.add_argument("program")
    counting.add_argument("--launches", type=int, default=20)
    counting.add_argument("--desktops", default=",".join(DESKTOP_T.NAMES))
    counting.add_argument("--modes", default="before,together")
    running = commands.add_parser("run", help="run a command on a desktop: run <desktop> -- <command>...")
    running.add_argument("desktop", choices=DESKTOP_T.NAMES)
    running.add_argument("rest", nargs=argparse.REMAINDER)
    arguments = parser.parse_args()
    if arguments.command == "count":
        count(arguments.program, arguments.launches, arguments.desktops.split(","), arguments.modes.split(","))
        sys.exit(0)
    rest = arguments.rest[1:] if arguments.rest[:1] == ["--"] else arguments.rest
    sys.exit(run_under(arguments.desktop, rest))
