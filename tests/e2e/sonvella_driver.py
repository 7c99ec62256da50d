"""Drives the real stand-alone program in an X display (normally Xvfb).

Starts the program with a private HOME, finds its window with xdotool, clicks at design
coordinates, presses keys, takes screenshots with ImageMagick's import and reads the diagnostic log.
Every wait is for a condition, with a generous deadline.

Also usable from the command line:
    python3 sonvella_driver.py screenshot <program> <output.png>
"""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.parse

DEFAULT_DEADLINE = 60.0
DESIGN_WIDTH = 1280.0
DESIGN_HEIGHT = 720.0
MENU_BAR_HEIGHT = 24
# The menus' places on the menu bar, in window pixels: "Audio", then "Help".
AUDIO_MENU_X = 30
HELP_MENU_X = 90


def release_keys():
    """Leaves no key held on the display the tests share: keys sent to a focused window go through
    XTest, and one whose release was lost (a key tool stopped halfway, a program that ended between
    the two) would otherwise repeat into the next program as it starts. Repeat is switched off and
    the keys the tests use are released."""
    run("xset", "r", "off")
    run("xdotool", "keyup", "Return", "space", "Tab", "Shift_L", "Escape", "Up", "Down")


def wait_for(condition, deadline=DEFAULT_DEADLINE, what="condition", poll=0.05):
    """Polls `condition` until it returns a true value, which is returned."""
    end = time.monotonic() + deadline
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > end:
            raise TimeoutError("timed out waiting for " + what)
        time.sleep(poll)


def run(*command, timeout=20, env=None):
    """Runs a helper program; one that hangs (import sometimes does on a bare X server) counts as failed."""
    try:
        return subprocess.run(command, capture_output=True, text=True, check=False, timeout=timeout, env=env)
    except subprocess.TimeoutExpired:
        return subprocess.CompletedProcess(command, 124, "", "timed out")


class SONVELLA_APP_T:
    """One run of the stand-alone program with its own HOME folder."""

    def __init__(self, program, home=None, args=(), env=None, window_name="Sonvella", cwd=None, stderr_path=None):
        """`program` may be a bare name, looked up on the PATH of `env`; `env` adds to or (with
        None) removes from the environment, HOME included; `cwd` is the working folder it starts
        in; `stderr_path` keeps its standard error (otherwise discarded)."""
        self.program = program
        self.cwd = cwd
        self.stderr_path = stderr_path
        self.window_name = window_name
        self.own_home = home is None
        self.home = home or tempfile.mkdtemp(prefix="sonvella_e2e_")
        self.args = list(args)
        self.extra_env = dict(env or {})
        self.process = None
        self.window = None
        # Height above the editor inside the window: the menu bar.
        self.content_top = MENU_BAR_HEIGHT
        # The folder of the program's files, when XDG_CONFIG_HOME names one (not HOME's .config).
        self.config_home = None

    # --- life cycle -------------------------------------------------------------------------
    def start(self, wait_for_window=True):
        release_keys()
        env = dict(os.environ)
        env["HOME"] = self.home
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
            env.pop(name, None)
        # Nor the desktop's keyring: a test that wants a session bus gives its own.
        for name in ("DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
            env.pop(name, None)
        # A value of None takes the variable away.
        for name, value in self.extra_env.items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        stderr = open(self.stderr_path, "w") if self.stderr_path else subprocess.DEVNULL
        try:
            self.process = subprocess.Popen([self.program] + self.args, env=env, cwd=self.cwd,
                                            stdout=subprocess.DEVNULL, stderr=stderr)
        finally:
            if self.stderr_path:
                stderr.close()
        if wait_for_window:
            self.window = wait_for(self._find_window, what="the Sonvella window")
        return self

    def stop(self, deadline=DEFAULT_DEADLINE):
        """Asks the program to quit (as Ctrl+C in a terminal does) and waits for its exit code."""
        if self.process is None:
            return None
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
            try:
                self.process.wait(timeout=deadline)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
                raise
        return self.process.returncode

    def close(self):
        try:
            if self.process is not None and self.process.poll() is None:
                self.process.kill()
                self.process.wait()
        finally:
            if self.own_home:
                shutil.rmtree(self.home, ignore_errors=True)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.close()

    # --- window -----------------------------------------------------------------------------
    def _find_window(self):
        if self.process.poll() is not None:
            raise RuntimeError("the program exited with code %d before showing its window"
                               % self.process.returncode)
        found = run("xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid), "--name", "^%s$" % self.window_name)
        # The window counts as shown once it has its real size, not the first placeholder one.
        for window in found.stdout.split():
            geometry = self._read_geometry(window)
            if geometry is not None and geometry[2] >= 320 and geometry[3] >= 200:
                return window
        return None

    def find_window_of_any_size(self):
        """The program's main window as soon as it shows, whatever its size; None until then."""
        if self.window is None:
            found = run("xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid), "--name",
                        "^%s$" % self.window_name).stdout.split()
            self.window = found[0] if found else None
        return self.window

    def _read_geometry(self, window):
        """(x, y, width, height) of the window on the screen. xwininfo reads the position as the
        server has it, also inside a window manager's frame (xdotool adds the frame's offset
        twice there)."""
        info = run("xwininfo", "-id", window).stdout
        values = dict(re.findall(r"^\s*(Absolute upper-left [XY]|Width|Height):\s*(-?\d+)", info, re.M))
        if len(values) == 4:
            return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                    int(values["Width"]), int(values["Height"]))
        return None

    def geometry(self):
        """The window's (x, y, width, height) as the X server sees it."""
        return wait_for(lambda: self._read_geometry(self.window), what="the window's geometry")

    def screenshot(self, path):
        """Captures the window's area of the screen (raised above any other window first)."""
        run("xdotool", "windowraise", self.window)
        x, y, width, height = self.geometry()
        result = run("import", "-silent", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, x, y),
                     "+repage", path)
        if result.returncode != 0:
            raise RuntimeError("import failed: " + result.stderr)
        return path

    def design_to_window(self, x, y, view_size=None):
        """Maps a point of the 1280 x 720 design to window coordinates through the view's letterbox.
        The view fills the window below `content_top` unless `view_size` says otherwise."""
        _, _, width, height = self.geometry()
        view_height = height - self.content_top
        if view_size is not None:
            width, view_height = view_size
        scale = min(width / DESIGN_WIDTH, view_height / DESIGN_HEIGHT)
        return (int(round((width - scale * DESIGN_WIDTH) * 0.5 + scale * x)),
                int(round(self.content_top + (view_height - scale * DESIGN_HEIGHT) * 0.5 + scale * y)))

    def click_design(self, x, y):
        """Clicks the left mouse button at a point given in design units."""
        wx, wy = self.design_to_window(x, y)
        run("xdotool", "mousemove", "--window", self.window, str(wx), str(wy))
        run("xdotool", "click", "--window", self.window, "1")

    def windows(self):
        """The program's visible windows as {window id: title}."""
        found = run("xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid), "--name", "").stdout.split()
        return {window: run("xdotool", "getwindowname", window).stdout.strip() for window in found}

    def window_titled(self, title):
        return next((window for window, name in self.windows().items() if name == title), None)

    def choose_from_menu(self, menu_x, position, done, what):
        """Opens the menu at menu_x on the menu bar, chooses its item at `position` (1 = first;
        separators do not count) with the keyboard and returns what `done` returns once it is true.
        A menu that opens before it takes keys (it happens on a busy display) is closed and opened
        again."""
        for _ in range(3):
            before = set(self.windows())
            # Under a window manager a window the last choice opened may cover the menu bar.
            run("xdotool", "windowraise", self.window)
            run("xdotool", "mousemove", "--window", self.window, str(menu_x), str(MENU_BAR_HEIGHT // 2))
            run("xdotool", "click", "--window", self.window, "1")
            # The menu's pop-up is a new window of the program.
            popup = wait_for(lambda: next(iter(set(self.windows()) - before), None), what="the menu")
            run("xdotool", "key", "--window", popup, *(["Down"] * position), "Return")
            try:
                return wait_for(done, deadline=10, what=what)
            except TimeoutError:
                if popup in self.windows():
                    run("xdotool", "key", "--window", popup, "Escape")
                    wait_for(lambda: popup not in self.windows(), what="the menu to close")
        raise TimeoutError("the menu item never led to " + what)

    def focus_window(self):
        """Gives the window the keyboard focus, as a desktop's window manager does with a new window."""
        result = run("xdotool", "windowfocus", "--sync", self.window)
        if result.returncode != 0:
            raise RuntimeError("xdotool windowfocus failed: " + result.stderr)
        # On a bare X server the first key xdotool sends is lost; a lone Shift, which types
        # nothing and moves nothing, goes first.
        self.press_keys("Shift_L")

    def press_keys(self, *keys, delay_ms=30):
        """Presses keys by their X names ("Tab", "shift+Tab", "Return", "space") in the window."""
        result = run("xdotool", "key", "--clearmodifiers", "--delay", str(delay_ms), *keys)
        if result.returncode != 0:
            raise RuntimeError("xdotool key failed: " + result.stderr)

    def type_text(self, text, delay_ms=30):
        """Types text as key presses into the window's focused control (click a text input first)."""
        result = run("xdotool", "type", "--window", self.window, "--delay", str(delay_ms), "--", text,
                     timeout=20 + len(text) * delay_ms / 1000.0)
        if result.returncode != 0:
            raise RuntimeError("xdotool type failed: " + result.stderr)

    def resize(self, width, height):
        run("xdotool", "windowsize", self.window, str(width), str(height))
        wait_for(lambda: self.geometry()[2:] == (width, height), what="the window at %dx%d" % (width, height))

    def design_pixel(self, shot, x, y, view_size=None):
        """The colour of the screenshot at a point given in design units."""
        return pixel(shot, *self.design_to_window(x, y, view_size))

    # --- stored session -----------------------------------------------------------------------
    def store_session(self, token, **details):
        store_session(self.home, token, **details)

    # --- log --------------------------------------------------------------------------------
    @property
    def log_path(self):
        return os.path.join(self.config_home or os.path.join(self.home, ".config"), "Sonvella", "sonvella.log")

    def log_lines(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def wait_for_log(self, text, deadline=DEFAULT_DEADLINE, after=0):
        """Waits until a log line contains `text`; returns that line. `after` skips the log's first
        lines (those of an earlier run with the same HOME: the log is appended to)."""
        return wait_for(lambda: next((l for l in self.log_lines()[after:] if text in l), None),
                        deadline, "log line containing " + repr(text))


class DEV_BACKEND_T:
    """The built development backend (env SONVELLA_DEV_BACKEND), its console kept in a file of
    `folder` readable by this user only. It listens on the port of the program's API_BASE_URL (env
    SONVELLA_API_BASE_URL) unless given another `port` (behind a proxy that takes the program's
    port). The console shows the access tokens it issues, so tests can compare them with the
    program's stored session, and the backend accepts POSTs without X-Sonvella-Client, so tests can
    post as another client would (the program's own POSTs carry it, and a wrong one is refused)."""

    def __init__(self, folder, args, port=None):
        self.console = os.path.join(folder, "dev_backend.log")
        port = port or urllib.parse.urlsplit(os.environ["SONVELLA_API_BASE_URL"]).port
        self.port = port
        command = ([os.environ["SONVELLA_DEV_BACKEND"], "--port", str(port), "--show-tokens", "--allow-missing-client"]
                   + list(args))
        self.process = None

        # The port may still be held by a backend that is shutting down: try again until it is free.
        def started():
            with os.fdopen(os.open(self.console, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w") as out:
                self.process = subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT)
            wait_for(lambda: self.process.poll() is not None or "listening on" in self.text(),
                     what="the development backend")
            if self.process.poll() is None:
                return True
            time.sleep(0.2)
            return False
        wait_for(started, what="the development backend on port %d" % port)

    def text(self):
        with open(self.console, encoding="utf-8", errors="replace") as f:
            return f.read()

    def wait_for_line(self, text):
        """Waits for a console line containing `text`; returns it."""
        return wait_for(lambda: next((l for l in self.text().splitlines() if text in l), None),
                        what="backend line containing " + repr(text))

    def wait_for_match(self, pattern):
        """Waits for a console line matching the regular expression; returns the match."""
        return wait_for(lambda: next(filter(None, (re.search(pattern, l) for l in self.text().splitlines())), None),
                        what="backend line matching " + repr(pattern))

    def close(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            self.process.wait()


def has_dev_backend():
    """True in a development build: API_BASE_URL on http://127.0.0.1 and a development backend built."""
    url = urllib.parse.urlsplit(os.environ.get("SONVELLA_API_BASE_URL", ""))
    return bool(os.environ.get("SONVELLA_DEV_BACKEND")) and url.scheme == "http" and url.hostname == "127.0.0.1"


def session_path(home):
    """The stored session of the program run with this HOME."""
    return os.path.join(home, ".config", "Sonvella", "sonvella_mac_app_auth.json")


def store_session(home, token, email="ann@example.com", role="tester", hours=24):
    """Writes a signed-in session into HOME, as a sign-in would have left it."""
    os.makedirs(os.path.dirname(session_path(home)), exist_ok=True)
    expiry = time.strftime("%Y-%m-%dT%H:%M:%S.000Z", time.gmtime(time.time() + hours * 3600))
    with open(session_path(home), "w", encoding="utf-8") as f:
        json.dump({"access_token": token, "user_email": email, "user_role": role,
                   "expires_at_iso": expiry}, f)


def near(colour, expected, tolerance=6):
    """True when every channel of `colour` is within `tolerance` of `expected`."""
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def pixel(image_path, x, y):
    """The (r, g, b) of one pixel of an image file."""
    out = run("convert", image_path, "-crop", "1x1+%d+%d" % (x, y), "-depth", "8", "txt:-").stdout
    colour = out.strip().splitlines()[-1].split("#")[1][:6]
    return tuple(int(colour[i:i + 2], 16) for i in (0, 2, 4))


def capture_painted(app, path):
    """Screenshots the window once it shows painted content (not the X server's black)."""
    def painted():
        try:
            app.screenshot(path)
        except RuntimeError:
            return False  # a capture that failed or hung is simply taken again
        _, _, width, height = app.geometry()
        return pixel(path, width // 2, height // 2) != (0, 0, 0)
    wait_for(painted, what="the window's first paint")
    return path


def main(argv):
    if len(argv) != 4 or argv[1] != "screenshot":
        print(__doc__, file=sys.stderr)
        return 2
    app = SONVELLA_APP_T(argv[2])
    try:
        app.start()
        app.wait_for_log("[boot] file logger -> ")
        capture_painted(app, argv[3])
        print("Sonvella ran in a virtual display; screenshot of its window: " + os.path.abspath(argv[3]))
        print("Its diagnostic log: " + app.log_path)
        for line in app.log_lines():
            print("  " + line)
        app.stop()
    finally:
        app.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
