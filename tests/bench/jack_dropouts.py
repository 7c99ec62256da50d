"""Dropouts while the interface works: the program on a JACK server at 48 kHz with 64-frame periods
(jackd's dummy driver, private server name) passes a test client's signal through while its
interface goes through its heaviest work: every view state at 3840 x 2160, state switches by real
clicks, an e-mail sign-in against the development backend, the audio settings window opened and
closed, and update checks against a local appcast. An empty JUCE stand-alone plug-in built with the
same flags runs beside it on the same server, with a test client of its own, under the same load:
the floor.

Reported: the xruns the server logged and those its clients were told of, first with the server and
test clients alone (the machine's own floor: the dummy driver logs late wake-ups of a few
microseconds with no client at all), then while the interface works; and for each program the
durations of its JACK process callback (p50, p99, p99.9, worst, how many took over 10 % and over
50 % of the period, and how many took a page fault), timed by a library preloaded into it
(tests/audio/audio_callback_watch.cpp), and the slowest beside what the user did last. Figures,
never pass or fail.

    xvfb-run -a -s "-screen 0 3840x2160x24" python3 tests/bench/jack_dropouts.py \\
        build/Sonvella_artefacts/Release/Standalone/Sonvella build/EmptyPlugin_artefacts/Release/Standalone/EmptyPlugin \\
        --build build [--seconds 60] [--quiet-seconds 20] [--lock-memory]

It serves the development backend on 127.0.0.1:18787 and the appcast on 127.0.0.1:18788, the ports of
a development build, like the end-to-end tests: run it under their lock
(flock /tmp/sonvella-e2e.lock ...).
"""
import argparse
import ctypes
import http.server
import os
import re
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "audio"))

from jack_session import PERIOD, RATE, JACK_SERVER_T, PROBE_T, read_watch_report, watch_env, write_jack_settings  # noqa: E402
from design_points import (ACCEPT_PRIVACY, ACCEPT_TERMS, CODE_FIELD, CONTINUE, EMAIL_FIELD, GET_STARTED,  # noqa: E402
                           SEND_CODE, VERIFY)
from sonvella_driver import (AUDIO_MENU_X, DEV_BACKEND_T, HELP_MENU_X, MENU_BAR_HEIGHT, SONVELLA_APP_T, run,  # noqa: E402
                             wait_for)

WIDTH, HEIGHT = 3840, 2160
INVITED = "ann@example.com"
NOT_INVITED = "zed@example.com"
STATE = "[mvp_view] active state -> "

# Control centres in design units, besides the onboarding controls of design_points.
BACK_FROM_NOT_INVITED = (640, 420)
BACK = (56, 32)
SUB_VIEWS = (((860, 648), "MIDI_FULL_VIEW"), ((1220, 40), "MIXER_VIEW"), ((1220, 102), "ARRANGER_VIEW"),
             ((1220, 164), "RECORDINGS_VIEW"))

# The items chosen in the menus (1 = first); the items' height and the border above the first in the
# menus' pop-ups.
AUDIO_SETTINGS = 1
CHECK_FOR_UPDATES = 1
MENU_ITEM_HEIGHT, MENU_BORDER = 22, 2

APPCAST = """<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
<channel><title>Sonvella</title>
<item><title>Sonvella 0.1.23</title><link>http://127.0.0.1:18788/download</link>
<enclosure url="http://127.0.0.1:18788/Sonvella-0.1.23.tar.gz" sparkle:version="0.1.23" sparkle:os="linux"
 length="1024" type="application/octet-stream"/></item>
</channel></rss>
"""


class APPCAST_HANDLER_T(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = APPCAST.encode() if self.path == "/appcast.xml" else b""
        self.send_response(200 if body else 404)
        self.send_header("Content-Type", "application/xml")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class X_DISPLAY_T:
    """Xlib through ctypes, for what a window manager would do and Xvfb has none to do."""

    class CLIENT_MESSAGE_T(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XInternAtom.restype = ctypes.c_ulong
        self.x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(None)
        # A window manager makes these; JUCE takes part in the protocol only where they exist when
        # it starts, so they are made before any program starts.
        self.protocols = self.x11.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        self.delete_window = self.x11.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)
        self.x11.XFlush(self.display)

    def close_window(self, window):
        """Asks a window to close as a window manager's close button does."""
        event = self.CLIENT_MESSAGE_T()
        event.type = 33  # ClientMessage
        event.window = int(window)
        event.message_type = self.protocols
        event.format = 32
        event.data[0] = self.delete_window
        self.x11.XSendEvent(self.display, int(window), 0, 0, ctypes.cast(ctypes.byref(event), ctypes.c_void_p))
        self.x11.XFlush(self.display)


class DRIVER_T:
    """A user at the program's window, working through its states."""

    def __init__(self, app, backend, x_display):
        self.app = app
        self.backend = backend
        self.x_display = x_display
        self.counts = {"clicks": 0, "state changes": 0, "settings window": 0, "update checks": 0, "sign-ins": 0}
        # What the user did when, as (CLOCK_MONOTONIC in ns, what), to set beside slow callbacks.
        self.steps = []

    def step(self, what):
        self.steps.append((time.monotonic_ns(), what))

    def lines(self, text):
        return sum(text in line for line in self.app.log_lines())

    def click(self, point, log_text):
        """Clicks until the log shows `log_text` once more, as a user clicks again when nothing
        happens (counted as "clicks repeated"; it has happened while a closed update window came
        back with the check's outcome, which the rounds now wait for)."""
        before = self.lines(log_text)
        for _ in range(5):
            self.step("click for " + log_text.replace(STATE, "state "))
            self.app.click_design(*point)
            self.counts["clicks"] += 1
            try:
                wait_for(lambda: self.lines(log_text) > before, deadline=3, what=repr(log_text))
                break
            except TimeoutError:
                self.counts["clicks repeated"] = self.counts.get("clicks repeated", 0) + 1
        else:
            print("\n".join(self.app.log_lines()[-15:]), file=sys.stderr)
            raise TimeoutError("no " + repr(log_text) + " after five clicks")
        if log_text.startswith(STATE):
            self.counts["state changes"] += 1

    def type_into(self, field, point, text):
        changes = "[control] text_input: %s (" % field
        self.step("typing into " + field)
        self.app.click_design(*point)
        self.app.press_keys("ctrl+a", "BackSpace")
        before = self.lines(changes)
        self.app.type_text(text)
        wait_for(lambda: self.lines(changes) - before >= len(text), what="the typing in " + field)

    def choose(self, menu_x, position):
        """Chooses a menu item (1 = the first) with the mouse, as keys sent to the menu's window are
        now and then not taken on a busy display. A menu that does not close is closed and opened
        again."""
        for _ in range(3):
            self.step("menu item %d of the menu at %d" % (position, menu_x))
            before = set(self.app.windows())
            run("xdotool", "mousemove", "--window", self.app.window, str(menu_x), str(MENU_BAR_HEIGHT // 2))
            run("xdotool", "click", "--window", self.app.window, "1")
            # The menu's pop-up: a new window named "menu", its items MENU_ITEM_HEIGHT apart below a
            # border.
            popup = wait_for(lambda: next((w for w, name in self.app.windows().items() if w not in before and name == "menu"),
                                          None), what="the menu")
            x, y, _, _ = self.app._read_geometry(popup)
            item_y = y + MENU_BORDER + MENU_ITEM_HEIGHT * (position - 1) + MENU_ITEM_HEIGHT // 2
            run("xdotool", "mousemove", str(x + 40), str(item_y))
            # A hand rests on the item before it clicks; the menu takes no click at once after opening.
            time.sleep(0.3)
            run("xdotool", "click", "1")
            try:
                return wait_for(lambda: popup not in self.app.windows(), deadline=10, what="the menu to close")
            except TimeoutError:
                run("xdotool", "key", "--window", popup, "Escape")
                wait_for(lambda: popup not in self.app.windows(), what="the menu to close")
        raise TimeoutError("the menu never closed with its item chosen")

    def open_and_close(self, menu_x, position, title):
        self.choose(menu_x, position)
        window = wait_for(lambda: self.app.window_titled(title), what="the %s window" % title)
        self.step("closing the %s window" % title)
        self.x_display.close_window(window)
        wait_for(lambda: self.app.window_titled(title) is None, what="the %s window to close" % title)

    def sign_in(self):
        """Through every onboarding screen: an address off the invite list first, then the invited one."""
        self.app.wait_for_log("[mvp_view] no session")
        self.click(GET_STARTED, STATE + "ONBOARDING_AGREEMENTS")
        self.click(ACCEPT_PRIVACY, "[control] toggle: accept_privacy (")
        self.click(ACCEPT_TERMS, "[control] toggle: accept_terms (")
        self.click(CONTINUE, STATE + "ONBOARDING_SIGN_IN_EMAIL")
        self.type_into("email", EMAIL_FIELD, NOT_INVITED)
        self.click(SEND_CODE, STATE + "ONBOARDING_NOT_INVITED")
        self.click(BACK_FROM_NOT_INVITED, STATE + "ONBOARDING_WELCOME")
        self.click(GET_STARTED, STATE + "ONBOARDING_AGREEMENTS")
        self.click(CONTINUE, STATE + "ONBOARDING_SIGN_IN_EMAIL")
        self.type_into("email", EMAIL_FIELD, INVITED)
        self.click(SEND_CODE, STATE + "ONBOARDING_SIGN_IN_CODE")
        code = self.backend.wait_for_match(r"sign-in code for %s: (\d{6})$" % re.escape(INVITED)).group(1)
        self.type_into("code", CODE_FIELD, code)
        self.click(VERIFY, STATE + "MAIN_VIEW")
        self.counts["sign-ins"] += 1

    def fill_screen(self):
        """The window over the whole screen, every point of the view within the pointer's reach
        (closing another window may move it)."""
        if self.app.geometry() != (0, 0, WIDTH, HEIGHT):
            run("xdotool", "windowmove", self.app.window, "0", "0")
            wait_for(lambda: self.app.geometry()[:2] == (0, 0), what="the window at the screen's corner")
            self.app.resize(WIDTH, HEIGHT)

    def round(self):
        """Every sub-view and back, the audio settings window, an update check."""
        self.fill_screen()
        for point, state in SUB_VIEWS:
            self.click(point, STATE + state)
            self.click(BACK, STATE + "MAIN_VIEW")
        self.open_and_close(AUDIO_MENU_X, AUDIO_SETTINGS, "Audio Settings")
        self.counts["settings window"] += 1
        # The outcome first: the library's window shows the check running, then its outcome.
        outcomes = sum(self.lines("[updates] check " + kind) for kind in ("found", "nothing", "failed"))
        self.choose(HELP_MENU_X, CHECK_FOR_UPDATES)
        wait_for(lambda: sum(self.lines("[updates] check " + kind) for kind in ("found", "nothing", "failed")) > outcomes,
                 what="the update check's outcome")
        window = wait_for(lambda: self.app.window_titled("Sonvella Update"), what="the update window")
        self.step("closing the update window")
        self.x_display.close_window(window)
        wait_for(lambda: self.app.window_titled("Sonvella Update") is None, what="the update window to close")
        self.counts["update checks"] += 1


def stolen_ms():
    """The CPU time the hypervisor has taken from this virtual machine's processors so far (the
    "steal" column of /proc/stat; zero on real hardware)."""
    with open("/proc/stat") as f:
        fields = f.readline().split()
    return int(fields[8]) * 1000.0 / os.sysconf("SC_CLK_TCK")


def callbacks_over(report, us):
    """How many callbacks took longer than `us` microseconds (the histogram's bins are whole
    microseconds, each holding the durations from its key up to the next)."""
    return sum(n for start, n in report["histogram_us"].items() if int(start) >= us)


def slow_callbacks(name, report, steps):
    """Each slow callback (0.5 ms or more) beside the user's last step before it."""
    lines = []
    for slow in report["slow"]:
        before = [step for step in steps if step[0] <= slow["start_ns"]]
        after = ("%.2f s after %s" % ((slow["start_ns"] - before[-1][0]) / 1e9, before[-1][1])) if before \
            else "before the first step"
        lines.append("  %s: %.0f us (%.0f us on the CPU; waited %d, put off the CPU %d, page faults %d), %s"
                     % (name, slow["took_ns"] / 1000.0, slow["cpu_ns"] / 1000.0, slow["waits"], slow["preemptions"],
                        slow["minor_faults"] + slow["major_faults"], after))
    return lines


def callback_row(name, report):
    period_us = PERIOD * 1e6 / RATE
    return "%-12s %10d %8.0f %8.0f %8.0f %10.1f %9.1f %% %10d %10d %10d" % (
        name, report["callbacks"], report["p50_us"], report["p99_us"], report["p999_us"], report["worst_us"],
        100.0 * report["worst_us"] / period_us, callbacks_over(report, period_us / 10),
        callbacks_over(report, period_us / 2), report["faulting_callbacks"])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("empty_plugin")
    parser.add_argument("--build", default="build", help="the build folder with the test client, the watch and the backend")
    parser.add_argument("--seconds", type=float, default=60.0, help="how long the interface works (at least)")
    parser.add_argument("--quiet-seconds", type=float, default=20.0, help="the server and test clients alone first")
    parser.add_argument("--lock-memory", action="store_true",
                        help="lock both programs' memory as they start (mlockall), to see what page faults cost")
    args = parser.parse_args()

    probe_program = os.path.join(args.build, "SonvellaJackProbe")
    watch = os.path.abspath(os.path.join(args.build, "libSonvellaAudioCallbackWatch.so"))
    os.environ.setdefault("SONVELLA_API_BASE_URL", "http://127.0.0.1:18787")
    os.environ.setdefault("SONVELLA_DEV_BACKEND", os.path.join(args.build, "SonvellaDevBackend"))

    with tempfile.TemporaryDirectory(prefix="sonvella_jack_bench_") as folder:
        server = JACK_SERVER_T(folder)
        if server.unavailable:
            print("no JACK server can run here: " + server.unavailable)
            return 1
        cleanups = [server.close]
        try:
            probes = {name: PROBE_T(probe_program, server, "loop", "probe_" + name) for name in ("sonvella", "empty")}
            cleanups += [p.close for p in probes.values()]

            # The machine's floor: the server and its test clients alone.
            before = len(server.xrun_lines())
            probe_before = probes["sonvella"].xruns()
            stolen_before = stolen_ms()
            time.sleep(args.quiet_seconds)
            quiet = (len(server.xrun_lines()) - before, probes["sonvella"].xruns() - probe_before,
                     stolen_ms() - stolen_before)

            invites = os.path.join(folder, "invites")
            with open(invites, "w") as f:
                f.write(INVITED + "\n")
            backend = DEV_BACKEND_T(folder, ["--invite-file", invites])
            cleanups.append(backend.close)
            website = http.server.ThreadingHTTPServer(("127.0.0.1", 18788), APPCAST_HANDLER_T)
            threading.Thread(target=website.serve_forever, daemon=True).start()
            cleanups.append(website.shutdown)

            x_display = X_DISPLAY_T()
            apps = {}
            for name, program, title in (("empty", args.empty_plugin, "EmptyPlugin"),
                                         ("sonvella", args.program, "Sonvella")):
                home = os.path.join(folder, "home_" + name)
                write_jack_settings(home, title, probes[name].name, mute_input=False)
                env = dict(server.env, **watch_env(watch, os.path.join(folder, "watch_" + name),
                                                   lock_memory=args.lock_memory))
                apps[name] = SONVELLA_APP_T(program, home=home, env=env, window_name=title)
                cleanups.append(apps[name].close)
                apps[name].start()
                wait_for(lambda n=name, t=title: "%s:in_1" % t in server.connections().get(probes[n].name + ":out_1", ()),
                         what="%s connected to its test client" % title)

            sonvella = apps["sonvella"]
            sonvella.wait_for_log("[boot] file logger -> ")
            driver = DRIVER_T(sonvella, backend, x_display)
            driver.fill_screen()

            before = len(server.xrun_lines())
            late_before = len(server.late_clients())
            probe_before = {name: probe.xruns() for name, probe in probes.items()}
            stolen_before = stolen_ms()
            start = time.monotonic()
            driver.sign_in()
            rounds = 0
            while time.monotonic() - start < args.seconds:
                driver.round()
                rounds += 1
            driven = time.monotonic() - start
            busy = (len(server.xrun_lines()) - before,
                    {name: probe.xruns() - probe_before[name] for name, probe in probes.items()},
                    stolen_ms() - stolen_before)
            late = server.late_clients()[late_before:]

            reports = {}
            for name, app in apps.items():
                if app.stop() != 0:
                    print("%s exited with code %d" % (name, app.process.returncode))
                reports[name] = read_watch_report(os.path.join(folder, "watch_" + name), app.process.pid)
        finally:
            for cleanup in reversed(cleanups):
                cleanup()

    period_ms = PERIOD * 1000.0 / RATE
    print("JACK dummy driver, %d Hz, %d-frame periods (%.3f ms); load average %s"
          % (RATE, PERIOD, period_ms, " ".join("%.2f" % v for v in os.getloadavg())))
    if args.lock_memory:
        print("memory locked (mlockall): Sonvella %s, EmptyPlugin %s"
              % tuple("yes" if reports[n]["memory_locked"] else "refused" for n in ("sonvella", "empty")))
    print()
    print("%-44s %8s %13s %13s %13s %10s" % ("phase", "seconds", "server xruns", "client xruns", "per minute",
                                             "stolen ms"))
    print("%-44s %8.0f %13d %13d %13.1f %10.0f" % ("server and test clients alone", args.quiet_seconds, quiet[0],
                                                  quiet[1], 60.0 * quiet[0] / args.quiet_seconds, quiet[2]))
    print("%-44s %8.0f %13d %13s %13.1f %10.0f" % ("both programs on JACK, interface working", driven, busy[0],
                                                  "/".join(str(v) for v in busy[1].values()), 60.0 * busy[0] / driven,
                                                  busy[2]))
    print("  (stolen: CPU time the hypervisor took from this machine's processors in the phase)")
    print("  (%d rounds: %s)" % (rounds, ", ".join("%s %d" % item for item in driver.counts.items())))
    print("  clients the server found unfinished at the end of a cycle: %s"
          % (", ".join("%s %d" % (c, late.count(c)) for c in sorted(set(late))) or "none"))
    print("  (client xruns: as told to the test clients of Sonvella / of EmptyPlugin)")
    print()
    print("%-12s %10s %8s %8s %8s %10s %11s %10s %10s %10s" % ("callback us", "callbacks", "p50", "p99", "p99.9", "worst",
                                                               "of period", "> 10 %", "> 50 %", "faulted"))
    print(callback_row("Sonvella", reports["sonvella"]))
    print(callback_row("EmptyPlugin", reports["empty"]))
    slow = slow_callbacks("Sonvella", reports["sonvella"], driver.steps) + \
        slow_callbacks("EmptyPlugin", reports["empty"], driver.steps)
    if slow:
        print()
        print("callbacks of 0.5 ms or more, beside what the user did last:")
        print("\n".join(slow))
    return 0


if __name__ == "__main__":
    sys.exit(main())
