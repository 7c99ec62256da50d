"""The accessibility check of test_jalv_accessibility.py, run inside a private session bus
(dbus-run-session) with at-spi2-core's accessibility bus and the system's Python, which has pyatspi:
jalv.gtk3 with the plug-in's editor, read by a pyatspi client and by Orca.

Not a test module of its own."""
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import plugin_hosts  # noqa: E402,F401  (puts the audio and end-to-end helpers on the path)

# The stand-alone screen-reader checks' session helpers: importing them turns the desktop's
# accessibility on and finds its bus, and their Orca runs here too. They name the stand-alone program,
# which this check does not start.
os.environ.setdefault("SONVELLA_APP", "sonvella")
from screen_reader_session import ORCA_T, pyatspi  # noqa: E402

from jack_session import JACK_SERVER_T  # noqa: E402
from plugin_hosts import HOST_HOME_T  # noqa: E402
from sonvella_driver import wait_for  # noqa: E402
from test_jalv_editor import HOSTED_EDITOR_T  # noqa: E402


def applications():
    """The names of the applications on the accessibility bus."""
    return [app.name for app in pyatspi.Registry.getDesktop(0) if app is not None]


def descendants(obj, depth=0, limit=6):
    """'role: name' of an object's descendants, a few levels deep."""
    found = []
    if depth < limit:
        for child in obj:
            if child is not None:
                found.append("%s: %s" % (child.getRoleName(), child.name))
                found.extend(descendants(child, depth + 1, limit))
    return found


class JALV_ACCESSIBILITY_TEST(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="sonvella_jalv_a11y_")
        self.addCleanup(self.folder.cleanup)
        self.server = JACK_SERVER_T(self.folder.name)
        self.addCleanup(self.server.close)
        if self.server.unavailable:
            print("SKIPPED: jalv.gtk3 needs a JACK server and none can run here: " + self.server.unavailable, flush=True)
            self.skipTest(self.server.unavailable)
        self.home = HOST_HOME_T()
        self.addCleanup(self.home.close)

    def test_the_host_serves_its_own_tree_and_the_plug_in_adds_none(self):
        editor = HOSTED_EDITOR_T(self.home, self.server)
        self.addCleanup(editor.close)
        editor.wait_for_log("[mvp_view] no session")

        # The host's own tree, as GTK serves it: its window and menus.
        host = wait_for(lambda: next((app for app in pyatspi.Registry.getDesktop(0)
                                      if app is not None and app.name == "jalv.gtk3"), None),
                        what="jalv.gtk3 on the accessibility bus")
        tree = wait_for(lambda: (lambda t: t if "menu: File" in t else None)(descendants(host)),
                        what="jalv.gtk3's window and menus on the bus")
        self.assertIn("frame: Sonvella", tree)

        orca = ORCA_T(self.folder.name)
        self.addCleanup(orca.close)
        said = orca.wait_until_said("Screen reader on.")
        editor.focus_host_window()
        said = orca.wait_until_said("Sonvella frame.", after=said)
        print("Orca said:", orca.spoken(), flush=True)

        # The plug-in put no tree of its own beside the host's, and its bridge never started.
        self.assertNotIn("Sonvella", applications())
        self.assertFalse([l for l in editor.log_lines() if l.startswith("[a11y]")], editor.log_lines())


if __name__ == "__main__":
    unittest.main()
