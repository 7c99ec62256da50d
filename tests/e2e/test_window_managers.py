"""The window on real desktops: each started headless in a session of its own, before the program
(and settled) or together with it (as at the start of a login session), the program the session's
first client. The window opens at the design's size below the menu bar, centred where the desktop
lets the program choose, and shows the welcome screen (read back where the X server holds the
window's pixels).

The rest of the end-to-end suite runs once more under a window manager (cmake/tests.cmake).
"""
import os
import tempfile
import unittest

from desktops import CURRENT_DISPLAY_T, DESKTOP_T, settled_geometry
from sonvella_driver import SONVELLA_APP_T, capture_painted, near

PROGRAM = os.environ["SONVELLA_APP"]

# The window of 1280 x 720 below the 24-pixel menu bar, centred on the 1920 x 1080 screen: a
# window manager puts its frame's top-left corner where the program asked (north-west gravity) and
# hangs its title bar below.
SIZE = (1280, 744)
FRAME_AT = (320, 168)
# (desktop, whether the program's wish decides where a new window goes, whether import reads the
# window's pixels): weston places each new window itself, and the pixels of an Xwayland window are
# the compositor's.
DESKTOPS = (
    ("openbox", True, True),
    ("mutter-x11", True, True),
    ("mutter-wayland", True, False),
    ("kwin-x11", True, True),
    ("weston", False, False),
)
CANVAS = (26, 26, 46)          # the welcome screen's background
ACCENT = (68, 136, 255)        # its "Get Started" button, 220 x 56 at 530, 420


class WINDOW_MANAGER_TEST(unittest.TestCase):
    def test_the_window_opens_at_its_size_and_centred_on_each_desktop(self):
        for name, placed_as_asked, readable in DESKTOPS:
            reason = DESKTOP_T.missing(name)
            if reason:
                print("SKIPPED: %s: %s" % (name, reason))
                continue
            for started in ("before", "together"):
                with self.subTest(desktop=name, started=started), \
                        DESKTOP_T.open(name, wait=(started == "before")) as desktop, CURRENT_DISPLAY_T(desktop):
                    app = SONVELLA_APP_T(PROGRAM, env=desktop.env)
                    with app.start(wait_for_window=False):
                        frame, size = settled_geometry(app)
                        self.assertEqual(size, SIZE)
                        if placed_as_asked:
                            self.assertEqual(frame[:2], FRAME_AT)
                        if readable:
                            with tempfile.TemporaryDirectory() as shots:
                                shot = capture_painted(app, os.path.join(shots, "welcome.png"))
                                self.assertTrue(near(app.design_pixel(shot, 560, 436), ACCENT, 12))
                                self.assertTrue(near(app.design_pixel(shot, 200, 100), CANVAS, 12))

    def test_on_a_small_screen_the_window_fits_it(self):
        # A laptop's 1366 x 768: the editor takes 90 % of the height at 16:9, 1186 x 667, centred
        # (the wrapper rounds the half pixel up).
        if DESKTOP_T.missing("openbox"):
            self.skipTest(DESKTOP_T.missing("openbox"))
        with DESKTOP_T.open("openbox", screen=(1366, 768)) as desktop, CURRENT_DISPLAY_T(desktop):
            app = SONVELLA_APP_T(PROGRAM, env=desktop.env)
            with app.start(wait_for_window=False):
                (x, y, width, height), size = settled_geometry(app)
                self.assertEqual(size, (1186, 667 + 24))
                self.assertEqual((x, y), (90, 39))
                self.assertLessEqual(x + width, 1366)
                self.assertLessEqual(y + height, 768)


if __name__ == "__main__":
    unittest.main()
