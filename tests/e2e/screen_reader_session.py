"""The screen-reader checks of test_screen_reader.py, run inside a private session bus
(dbus-run-session) with the accessibility bus of at-spi2-core: a pyatspi client, as Orca uses,
reads and drives the real program, and Orca itself listens once.

Run by test_screen_reader.py with the system's Python (pyatspi is a Debian package); not a test
module of its own.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from sonvella_driver import DEV_BACKEND_T, SONVELLA_APP_T, store_session, wait_for

from gi.repository import Gio, GLib


def accessibility_bus_address():
    """Turns the desktop's accessibility on, as a screen reader does, and returns the bus address."""
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                      GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", True))),
                      None, Gio.DBusCallFlags.NONE, 10000, None)
    reply = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                              GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 10000, None)
    return reply.unpack()[0]


# pyatspi finds the bus at import; the launcher starts on the first call above.
os.environ["AT_SPI_BUS_ADDRESS"] = accessibility_bus_address()
import pyatspi  # noqa: E402
from gi.repository import Atspi  # noqa: E402  (loaded by pyatspi, with its version)

PROGRAM = os.environ["SONVELLA_APP"]
INVITED = "ann@example.com"
NOT_INVITED = "nobody@example.com"
STATE = "[mvp_view] active state -> "


def role_and_name(obj):
    return "%s: %s" % (obj.getRoleName(), obj.name)


def shown_tree(obj, depth=0):
    """The showing descendants of an object as 'role: name' lines, indented by depth."""
    lines = []
    for child in obj:
        if child is None or not child.getState().contains(pyatspi.STATE_SHOWING):
            continue
        lines.append("  " * depth + role_and_name(child))
        lines.extend(shown_tree(child, depth + 1))
    return lines


class SCREEN_READER_T:
    """The program as a pyatspi client sees it."""

    def __init__(self, app):
        self.app = app

    def application(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for candidate in desktop:
            if candidate is not None and candidate.name == "Sonvella":
                return candidate
        return None

    def window(self):
        application = wait_for(self.application, what="Sonvella on the accessibility bus")
        return wait_for(lambda: next((c for c in application if c.getRoleName() == "frame"), None),
                        what="the Sonvella frame")

    def screen(self):
        """The shown screen: the panel under the window that is showing."""
        return wait_for(lambda: next((c for c in self.window() if c.getRoleName() == "panel"
                                      and c.getState().contains(pyatspi.STATE_SHOWING)), None),
                        what="the shown screen")

    def find(self, role, name):
        def found():
            stack = [self.screen()]
            while stack:
                obj = stack.pop()
                for child in obj:
                    if child is None:
                        continue
                    if child.getRoleName() == role and child.name == name:
                        return child
                    stack.append(child)
            return None
        return wait_for(found, what="%s %r" % (role, name))

    def act(self, obj, action):
        """Does an object's action by its name ("press", "toggle") through the Action interface."""
        actions = obj.queryAction()
        names = [actions.getName(i) for i in range(actions.nActions)]
        if action not in names:
            raise AssertionError("%s offers %s, not %r" % (role_and_name(obj), names, action))
        actions.doAction(names.index(action))

    def press(self, role, name, until):
        self.act(self.find(role, name), "press")
        return self.app.wait_for_log(until)



# Every screen as the program shows it to screen readers: the 'role: name' lines of its showing
# objects, children indented under their parent.
MAIN_VIEW = [
    "push button: Mixer", "push button: Arranger", "push button: Recordings",
    "push button: Play", "push button: Stop", "push button: Record",
    "slider: Bpm", "check box: Metronome", "combo box: Time signature", "label: \u2014",
    "push button: MIDI", "label: 0:00", "check box: FIX", "check box: FIX",
]
SCREENS = {
    "ONBOARDING_WELCOME": [
        "label: Welcome to Sonvella", "label: Real-time music intelligence \u2014 for you.",
        "push button: Get Started",
    ],
    "ONBOARDING_AGREEMENTS": [
        "label: Before You Begin", "label: Please review and accept to continue.",
        "check box: Accept privacy", "label: I have read the", "push button: Privacy Policy",
        "check box: Accept terms", "label: I agree to the", "push button: Terms of Service",
        "push button: Continue",
    ],
    "ONBOARDING_SIGN_IN_EMAIL": [
        "label: Sign In", "label: We'll email you a 6-digit code.", "entry: Email", "push button: Send code",
        "label: \u2014 or \u2014", "push button: Sign in with Google", "push button: \u2190 Back",
    ],
    "ONBOARDING_NOT_INVITED": [
        "label: You're not on the invite list yet",
        "label: Sonvella is in private beta. Join the waitlist and we'll reach out soon.",
        "push button: Join the Waitlist", "push button: \u2190 Use a different email",
    ],
    "ONBOARDING_SIGN_IN_CODE": [
        "label: Enter Code", "label: Check your email for the 6-digit code.", "entry: Code",
        "push button: Verify", "push button: Resend code", "push button: \u2190 Back",
    ],
    "MAIN_VIEW": MAIN_VIEW,
    "MIXER_VIEW": ["push button: < Back", "label: Mixer", "label: Mixer (coming Sprint 2)"],
    "ARRANGER_VIEW": ["push button: < Back", "label: Arranger", "label: Arranger (coming Sprint 2)"],
    "RECORDINGS_VIEW": ["push button: < Back", "label: Recordings", "label: Recordings (coming Sprint 2)"],
    "MIDI_FULL_VIEW": [
        "push button: < Back", "label: CHORD", "label: \u2014", "label: KEY", "label: \u2014",
        "label: THRESHOLD", "label: C6", "label: C5", "label: C4", "label: C3", "label: D2",
    ],
}
# Where the flood test clicks, in the design's coordinates: "Mixer" on the main view, "< Back" on
# the mixer.
MIXER_BUTTON = (1220, 40)
BACK_BUTTON = (56, 32)

# The main view's buttons that open a sub-view, and the sub-view's state.
SUB_VIEWS = (("Mixer", "MIXER_VIEW"), ("Arranger", "ARRANGER_VIEW"), ("Recordings", "RECORDINGS_VIEW"),
             ("MIDI", "MIDI_FULL_VIEW"))


# Orca, run from its Debian package. It writes its debug file (where every utterance appears as
# "SPEECH OUTPUT: '...'", also without a speech synthesiser) through a buffer it flushes only at
# exit, and in a bare X display it does not exit on SIGTERM: this starts it with that one file
# line-buffered, so each utterance can be read as it is made.
ORCA_LAUNCHER = """
import builtins, runpy, sys
real_open = builtins.open
def line_buffered(file, mode="r", buffering=-1, *args, **kwargs):
    return real_open(file, mode, 1 if file == sys.argv[2] else buffering, *args, **kwargs)
builtins.open = line_buffered
runpy.run_path("/usr/bin/orca", run_name="__main__")
"""


class ORCA_T:
    """Orca with its speech going to its debug log."""

    def __init__(self, folder):
        self.log = os.path.join(folder, "orca.log")
        self.process = subprocess.Popen(
            [sys.executable, "-c", ORCA_LAUNCHER, "--debug-file", self.log, "-u", os.path.join(folder, "orca")],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def spoken(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                return re.findall(r"SPEECH OUTPUT: '(.*?)'(?:\{|\s|$)", f.read())
        except FileNotFoundError:
            return []

    def wait_until_said(self, utterance, after=0):
        """Waits until Orca says `utterance` after its first `after` utterances; returns how many it had
        said up to and including that one."""
        said = []

        def heard():
            said[:] = self.spoken()
            return utterance in said[after:]
        try:
            wait_for(heard, what="Orca saying %r" % utterance)
        except TimeoutError:
            raise AssertionError("Orca never said %r; it said %r" % (utterance, said[after:]))
        return said.index(utterance, after) + 1

    def close(self):
        self.process.kill()
        self.process.wait()


def resident_kib(pid):
    """A process's resident memory in KiB."""
    with open("/proc/%d/status" % pid) as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))


def median(values):
    ordered = sorted(values)
    return ordered[len(ordered) // 2] if ordered else float("nan")


class SCREEN_READER_TEST(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="sonvella_screen_reader_")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        invites = os.path.join(self.folder, "invites")
        with open(invites, "w") as f:
            f.write(INVITED + "\n")
        self.backend = DEV_BACKEND_T(self.folder, ["--invite-file", invites])
        self.addCleanup(self.backend.close)
        self.app = SONVELLA_APP_T(PROGRAM, home=os.path.join(self.folder, "home"))
        self.addCleanup(self.app.close)
        self.reader = SCREEN_READER_T(self.app)

    def check_screen(self, state, shown_by=None):
        """Waits until the program shows a state (its log line) and screen readers see its table entry."""
        self.app.wait_for_log(shown_by or STATE + state)
        expected = SCREENS[state]
        seen = []

        def matches():
            seen[:] = shown_tree(self.reader.screen())
            return seen == expected
        try:
            wait_for(matches, deadline=20, what="the tree of " + state)
        except TimeoutError:
            self.assertEqual(seen, expected, state)

    def set_text(self, name, text):
        """Replaces a field's text through EditableText, as typing would; returns once the program has it."""
        changes = "[control] text_input: %s (" % name.lower()
        before = sum(changes in l for l in self.app.log_lines())
        field = self.reader.find("entry", name)
        editable = field.queryEditableText()
        editable.deleteText(0, -1)
        editable.insertText(0, text, len(text))
        wait_for(lambda: field.queryText().getText(0, -1) == text, what="%r in the %s field" % (text, name))
        wait_for(lambda: sum(changes in l for l in self.app.log_lines()) > before, what="the %s field's change" % name)

    def toggle_on(self, name, control):
        box = self.reader.find("check box", name)
        self.assertFalse(box.getState().contains(pyatspi.STATE_CHECKED))
        self.reader.act(box, "toggle")
        self.app.wait_for_log("[control] toggle: %s (trigger=%s_toggle_click, event=state_changed)" % (control, control))
        wait_for(lambda: box.getState().contains(pyatspi.STATE_CHECKED), what=name + " checked")

    def test_every_screen_through_actions_values_and_editable_text(self):
        reader = self.reader
        self.app.start()
        self.check_screen("ONBOARDING_WELCOME", shown_by="[mvp_view] no session \u2014 starting at ONBOARDING_WELCOME")

        reader.press("push button", "Get Started", until=STATE + "ONBOARDING_AGREEMENTS")
        self.check_screen("ONBOARDING_AGREEMENTS")
        self.toggle_on("Accept privacy", "accept_privacy")
        self.toggle_on("Accept terms", "accept_terms")

        reader.press("push button", "Continue", until=STATE + "ONBOARDING_SIGN_IN_EMAIL")
        self.check_screen("ONBOARDING_SIGN_IN_EMAIL")
        self.set_text("Email", NOT_INVITED)
        reader.press("push button", "Send code", until=STATE + "ONBOARDING_NOT_INVITED")
        self.check_screen("ONBOARDING_NOT_INVITED")

        # Round again with an invited address; the agreements stay accepted.
        reader.press("push button", "\u2190 Use a different email", until=STATE + "ONBOARDING_WELCOME")
        self.check_screen("ONBOARDING_WELCOME")
        reader.press("push button", "Get Started", until=STATE + "ONBOARDING_AGREEMENTS")
        reader.press("push button", "Continue", until=STATE + "ONBOARDING_SIGN_IN_EMAIL")
        self.set_text("Email", INVITED)
        send_code = reader.find("push button", "Send code")
        reader.press("push button", "Send code", until="[VIEW_SM] send_code -> request_code for " + INVITED)
        self.check_screen("ONBOARDING_SIGN_IN_CODE")
        code = self.backend.wait_for_match(r"request-code: sign-in code for %s: (\d{6})$" % re.escape(INVITED)).group(1)
        self.set_text("Code", code)
        reader.press("push button", "Verify", until="[auth] signed in as %s role=tester -> MAIN_VIEW" % INVITED)
        self.check_screen("MAIN_VIEW")

        # The e-mail screen's button, kept by the client, cannot be pressed from the main view.
        code_requests = sum("[VIEW_SM] send_code" in line for line in self.app.log_lines())
        with self.assertRaisesRegex(GLib.Error, "not showing or not enabled"):
            send_code.queryAction().doAction(0)

        # The tempo reads and sets through Value; the time signature shows its text (the design
        # draws the two figures stacked, which read with a space between).
        tempo = reader.find("slider", "Bpm").queryValue()
        wait_for(lambda: tempo.currentValue == 120, what="the tempo at 120, last %r" % tempo.currentValue)
        tempo.currentValue = 132
        self.app.wait_for_log("[control] numberbox: bpm (trigger=bpm_numberbox_click, event=value_changed)")
        wait_for(lambda: tempo.currentValue == 132, what="the tempo at 132")
        signature = reader.find("combo box", "Time signature")
        self.assertEqual(Atspi.Value.get_text(signature), "4 4")

        for button, state in SUB_VIEWS:
            with self.subTest(state=state):
                reader.press("push button", button, until=STATE + state)
                self.check_screen(state)
                reader.press("push button", "< Back", until=STATE + "MAIN_VIEW")
                wait_for(lambda: shown_tree(reader.screen()) == MAIN_VIEW, what="the main view again")
        self.assertEqual(sum("[VIEW_SM] send_code" in line for line in self.app.log_lines()), code_requests)

        self.assertEqual(self.app.stop(), 0)

    def test_orca_announces_the_control_that_tab_moves_to(self):
        app = self.app.start()
        app.wait_for_log("[mvp_view] no session \u2014 starting at ONBOARDING_WELCOME")
        self.reader.window()

        orca = ORCA_T(self.folder)
        self.addCleanup(orca.close)
        said = orca.wait_until_said("Screen reader on.")

        # The window has the keyboard focus, as a window manager gives it: Orca reads the window and
        # the control that has the focus.
        app.focus_window()
        said = orca.wait_until_said("Get Started push button.", after=said)
        app.press_keys("Return")
        app.wait_for_log(STATE + "ONBOARDING_AGREEMENTS")
        said = orca.wait_until_said("Accept privacy check box not checked.", after=said)

        app.press_keys("Tab")
        said = orca.wait_until_said("Privacy Policy push button.", after=said)
        app.press_keys("Tab")
        orca.wait_until_said("Accept terms check box not checked.", after=said)

    def click_between_main_view_and_mixer(self, rounds):
        """Clicks "Mixer" and "< Back" in turn; returns each click's time in ms until the program
        logs the new state."""
        app, times = self.app, []
        for _ in range(rounds):
            for point, state in ((MIXER_BUTTON, "MIXER_VIEW"), (BACK_BUTTON, "MAIN_VIEW")):
                before = sum(STATE + state in line for line in app.log_lines())
                started = time.monotonic()
                app.click_design(*point)
                wait_for(lambda: sum(STATE + state in line for line in app.log_lines()) > before, poll=0.005,
                         what="the click to show " + state)
                times.append((time.monotonic() - started) * 1000)
        return times

    def test_a_flood_of_calls_while_the_interface_is_clicked(self):
        """A client sends the program method calls as fast as it answers them for 10 s while the
        user clicks between the main view and the mixer: every click still changes the screen, a
        screen reader's own calls are answered, and the program's memory stays bounded. Prints the
        clicks' times quiet and flooded, which are figures, not checks."""
        store_session(self.app.home, "flood_token")
        app = self.app.start()
        app.wait_for_log("[a11y] registered on the accessibility bus as ")
        name = next(l for l in app.log_lines() if "registered on the accessibility bus as " in l).split()[-1]
        self.reader.window()
        session = Gio.DBusConnection.new_for_address_sync(
            os.environ["AT_SPI_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

        def screen_reader_asks():
            started = time.monotonic()
            session.call_sync(name, "/org/a11y/atspi/accessible/root", "org.a11y.atspi.Accessible", "GetChildren", None,
                              GLib.VariantType("(a(so))"), Gio.DBusCallFlags.NONE, 10000, None)
            return (time.monotonic() - started) * 1000

        quiet = self.click_between_main_view_and_mixer(10)
        resident_before = resident_kib(app.process.pid)
        flood = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "bus_flood_client.py"),
                                  os.environ["AT_SPI_BUS_ADDRESS"], name, "10"], stdout=subprocess.PIPE, text=True)
        flooded, asked, resident_peak = [], [], resident_before
        while flood.poll() is None:
            flooded += self.click_between_main_view_and_mixer(1)
            asked.append(screen_reader_asks())
            resident_peak = max(resident_peak, resident_kib(app.process.pid))
        report = flood.communicate()[0].split()
        sent, answered, unanswered, unawaited = int(report[1]), int(report[3]), int(report[5]), int(report[7])

        print("flood: %d calls sent, %d answered, %d unanswered, and %d more that asked for no reply in 10 s; "
              "resident memory %d KiB before, %d KiB at most during it"
              % (sent, answered, unanswered, unawaited, resident_before, resident_peak))
        print("click to state change: quiet median %.0f ms (max %.0f) over %d clicks, flooded median %.0f ms "
              "(max %.0f) over %d clicks, %.2f x; a screen reader's call during it: median %.0f ms (max %.0f)"
              % (median(quiet), max(quiet), len(quiet), median(flooded), max(flooded), len(flooded),
                 median(flooded) / median(quiet), median(asked), max(asked)))
        self.assertEqual(unanswered, 0)
        self.assertEqual(answered, sent)
        self.assertGreater(len(flooded), 0)
        # libdbus reads no further while what it has read waits for the message thread: the queue,
        # and so the memory, stays bounded however fast a client sends.
        self.assertLess(resident_peak - resident_before, 64 * 1024)
        self.assertLess(screen_reader_asks(), 10000)
        self.assertEqual(app.stop(), 0)
