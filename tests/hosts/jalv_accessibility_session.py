"""The accessibility checks of test_jalv_accessibility.py, run inside a private session bus
(dbus-run-session) with at-spi2-core's accessibility bus and the system's Python, which has pyatspi:
the plug-in's editor in jalv.gtk3, heard by Orca and read and driven by a pyatspi client, and two
editors in one process of the tests' own host.

Not a test module of its own."""
import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import plugin_hosts  # noqa: E402,F401  (puts the audio and end-to-end helpers on the path)

# The stand-alone screen-reader checks' session helpers: importing them turns the desktop's
# accessibility on and finds its bus, and their Orca and screens run here too. They name the
# stand-alone program, which these checks do not start.
os.environ.setdefault("SONVELLA_APP", "sonvella")
from screen_reader_session import ORCA_T, SCREENS, pyatspi, role_and_name  # noqa: E402

from gi.repository import GLib  # noqa: E402
from instance_host import INSTANCE_HOST_T, bundle_path, figures  # noqa: E402
from jack_session import JACK_SERVER_T  # noqa: E402
from plugin_hosts import HOST_HOME_T  # noqa: E402
from sonvella_driver import run, wait_for  # noqa: E402
from test_jalv_editor import HOSTED_EDITOR_T  # noqa: E402

STATE = "[mvp_view] active state -> "
INVITED = "ann@example.com"


def application(name, pid):
    """The application of that name that process put on the accessibility bus, or None."""
    return next((app for app in pyatspi.Registry.getDesktop(0)
                 if app is not None and app.name == name and app.get_process_id() == pid), None)


def program_windows(pid, count):
    """The program's frames in a host's process, once there are `count` of them."""
    def found():
        program = application("Sonvella", pid)
        frames = [child for child in program if child is not None and child.getRoleName() == "frame"] if program else []
        return frames if len(frames) == count else None
    return wait_for(found, what="%d Sonvella window(s) of process %d on the accessibility bus" % (count, pid))


def controls(obj):
    """The showing controls under an object as 'role: name' lines in reading order, without the
    panels that only hold them."""
    lines = []
    for child in obj:
        if child is None or not child.getState().contains(pyatspi.STATE_SHOWING):
            continue
        if child.getRoleName() not in ("panel", "unknown", "filler"):
            lines.append(role_and_name(child))
        lines.extend(controls(child))
    return lines


def find(window, role, name):
    """A showing control of a window by role and name."""
    def found():
        stack = [window]
        while stack:
            for child in stack.pop():
                if child is not None and child.getState().contains(pyatspi.STATE_SHOWING):
                    if child.getRoleName() == role and child.name == name:
                        return child
                    stack.append(child)
        return None
    return wait_for(found, what="%s %r" % (role, name))


def press(obj):
    """Does a control's "press" action, as a screen reader's user does."""
    actions = obj.queryAction()
    actions.doAction([actions.getName(i) for i in range(actions.nActions)].index("press"))


class HOSTED_ACCESSIBILITY_TEST(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="sonvella_jalv_a11y_")
        self.addCleanup(self.folder.cleanup)
        self.home = HOST_HOME_T()
        self.addCleanup(self.home.close)

    def assert_shows(self, window, state):
        seen = []

        def matches():
            seen[:] = controls(window)
            return seen == SCREENS[state]
        try:
            wait_for(matches, deadline=20, what="the tree of " + state)
        except TimeoutError:
            self.assertEqual(seen, SCREENS[state], state)

    def test_orca_in_jalv_speaks_the_control_the_focus_moves_to_in_the_editor(self):
        if shutil.which("jalv.gtk3") is None:
            print("SKIPPED: jalv.gtk3 not installed (Debian package jalv)", flush=True)
            self.skipTest("no jalv.gtk3")
        server = JACK_SERVER_T(self.folder.name)
        self.addCleanup(server.close)
        if server.unavailable:
            print("SKIPPED: jalv.gtk3 needs a JACK server and none can run here: " + server.unavailable, flush=True)
            self.skipTest(server.unavailable)
        editor = HOSTED_EDITOR_T(self.home, server)
        self.addCleanup(editor.close)
        editor.wait_for_log("[mvp_view] no session")

        # The editor is an application of its own, registered from the host's process beside the
        # host's tree, which GTK serves.
        pid = editor.process.pid
        wait_for(lambda: application("jalv.gtk3", pid), what="jalv.gtk3 on the accessibility bus")
        window, = program_windows(pid, 1)
        self.assertEqual(role_and_name(window), "frame: Sonvella")
        self.assert_shows(window, "ONBOARDING_WELCOME")

        orca = ORCA_T(self.folder.name)
        self.addCleanup(orca.close)
        said = orca.wait_until_said("Screen reader on.")
        editor.focus_host_window()
        said = orca.wait_until_said("Sonvella frame.", after=said)

        # The keyboard focus moves from the host's window into the editor's.
        result = run("xdotool", "windowfocus", "--sync", editor.editor)
        self.assertEqual(result.returncode, 0, result.stderr)
        run("xdotool", "key", "Shift_L")
        said = orca.wait_until_said("Get Started push button.", after=said)
        run("xdotool", "key", "--clearmodifiers", "Return")
        editor.wait_for_log(STATE + "ONBOARDING_AGREEMENTS")
        said = orca.wait_until_said("Accept privacy check box not checked.", after=said)
        run("xdotool", "key", "--clearmodifiers", "Tab")
        said = orca.wait_until_said("Privacy Policy push button.", after=said)
        print("Orca said:", orca.spoken(), flush=True)

        # Read and used as in the stand-alone program, under the same rules: a button that no
        # longer shows cannot be pressed.
        self.assert_shows(window, "ONBOARDING_AGREEMENTS")
        for name, control in (("Accept privacy", "accept_privacy"), ("Accept terms", "accept_terms")):
            toggle = find(window, "check box", name)
            toggle.queryAction().doAction(0)
            editor.wait_for_log("[control] toggle: %s (trigger=%s_toggle_click, event=state_changed)" % (control, control))
            wait_for(lambda: toggle.getState().contains(pyatspi.STATE_CHECKED), what=name + " checked")
        press(find(window, "push button", "Continue"))
        editor.wait_for_log(STATE + "ONBOARDING_SIGN_IN_EMAIL")
        self.assert_shows(window, "ONBOARDING_SIGN_IN_EMAIL")
        field = find(window, "entry", "Email")
        field.queryEditableText().insertText(0, INVITED, len(INVITED))
        wait_for(lambda: field.queryText().getText(0, -1) == INVITED, what="the address in the Email field")
        editor.wait_for_log("[control] text_input: email (")
        with self.assertRaisesRegex(GLib.Error, "not showing or not enabled"):
            toggle.queryAction().doAction(0)

    def test_two_editors_in_one_host_process_are_two_windows(self):
        for plugin_format in ("VST3", "LV2"):
            with self.subTest(plugin=plugin_format):
                host = INSTANCE_HOST_T(os.environ["SONVELLA_INSTANCE_HOST"], plugin_format, bundle_path(plugin_format),
                                       ["instances", 2, 2, "896x504"], self.home.env,
                                       os.path.join(self.folder.name, "host_%s.log" % plugin_format))
                self.addCleanup(host.close)
                editors = figures(host.read_until("ready"))["editor"]

                # Each window where its editor is on the screen, side by side.
                first, second = sorted(program_windows(host.process.pid, 2),
                                       key=lambda w: w.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).x)
                self.assertEqual([list(w.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)) for w in (first, second)],
                                 [[int(e[k]) for k in ("x", "y", "width", "height")] for e in editors])
                for window in (first, second):
                    self.assert_shows(window, "ONBOARDING_WELCOME")

                # Each window holds its own editor's controls: a press in one moves that one only.
                def moves():
                    return [line for line in host.log_lines() if line.startswith(STATE)]

                press(find(first, "push button", "Get Started"))
                wait_for(moves, what="the first editor's move")
                self.assert_shows(first, "ONBOARDING_AGREEMENTS")
                self.assert_shows(second, "ONBOARDING_WELCOME")
                self.assertEqual(moves(), [STATE + "ONBOARDING_AGREEMENTS"])

                host.quit()
                self.assertEqual(host.process.wait(timeout=60), 0, host.errors())


if __name__ == "__main__":
    unittest.main()
