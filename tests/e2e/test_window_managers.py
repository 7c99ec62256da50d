"""The window on real desktops: each started headless in a session of its own, before the program
(and settled) or together with it (as at the start of a login session), the program the session's
first client. The window opens at the design's size below the menu bar, and shows the welcome
screen (read back where the X server holds the window's pixels).

The rest of the end-to-end suite runs once more under a window manager (cmake/tests.cmake).
"""
import os
import tempfile
import unittest

from desktops import CURRENT_DISPLAY_T, DESKTOP_T, settled_geometry
from sonvella_driver import SONVELLA_APP_T, capture_painted, near

PROGRAM = os.environ["SONVELLA_APP"]

# The window of 1280 x 720 below the 24-pixel menu bar. (Where it goes is counted by
# `desktops.py count`, not asserted here: now and then the framework moves a window that a window
# manager is still framing to the frame's first corner.)
SIZE = (1280, 744)
# (desktop, whether import reads the window's pixels): those of an Xwayland window are the
# compositor's.
DESKTOPS = (
    ("openbox", True),
    ("mutter-x11", True),
    ("mutter-wayland", False),
    ("weston", False),
)
CANVAS = (26, 26, 46)          # the welcome screen's background
ACCENT = (68, 136, 255)        # its "Get Started" button, 220 x 56 at 530, 420


class WINDOW_MANAGER_TEST(unittest.TestCase):
    def test_the_window_opens_at_its_size_on_each_desktop(self):
        for name, readable in DESKTOPS:
            reason = DESKTOP_T.missing(name)
            if reason:
                print("SKIPPED: %s: %s" % (name, reason))
                continue
            for started in ("before", "together"):
                with self.subTest(desktop=name, started=started), \
                        DESKTOP_T.open(name, wait=(started == "before")) as desktop, CURRENT_DISPLAY_T(desktop):
                    app = SONVELLA_APP_T(PROGRAM, env=desktop.env)
                    with app.start(wait_for_window=False):
                        _, size = settled_geometry(app)
                        self.assertEqual(size, SIZE)
                        if readable:
                            with tempfile.TemporaryDirectory() as shots:
                                shot = capture_painted(app, os.path.join(shots, "welcome.png"))
                                self.assertTrue(near(app.design_pixel(shot, 560, 436), ACCENT, 12))
                                self.assertTrue(near(app.design_pixel(shot, 200, 100), CANVAS, 12))


if __name__ == "__main__":
    unittest.main()
