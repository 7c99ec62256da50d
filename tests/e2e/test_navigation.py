"""Moving between the main view and its sub-views with real clicks on the real program."""
import os
import tempfile
import unittest

from sonvella_driver import SONVELLA_APP_T, capture_painted, near, pixel, wait_for

PROGRAM = os.environ["SONVELLA_APP"]

BACKGROUND = (17, 20, 24)      # the window and the letterbox bars
CANVAS = (26, 26, 46)          # the design's background
BUTTON = (58, 58, 94)          # the sub-views' "< Back" button
PLAY = (68, 136, 255)          # the main view's play button

# (button on the main view, its centre in design units, the state it opens)
SUB_VIEWS = (
    ("midi_analyzer", (860, 648), "MIDI_FULL_VIEW"),
    ("mixer", (1220, 40), "MIXER_VIEW"),
    ("arranger", (1220, 102), "ARRANGER_VIEW"),
    ("recordings", (1220, 164), "RECORDINGS_VIEW"),
)
BACK_BUTTON = (56, 32)


class NAVIGATION_TEST(unittest.TestCase):
    def setUp(self):
        if not os.environ.get("SONVELLA_API_BASE_URL", "").startswith("http://127.0.0.1:"):
            self.skipTest("opens signed in, which checks the token with API_BASE_URL: needs a development build")
        self.shots = tempfile.TemporaryDirectory()
        self.app = SONVELLA_APP_T(PROGRAM)
        # A stored session opens the program on the main view.
        self.app.store_session("e2e")
        self.app.start()
        self.app.wait_for_log("[boot] file logger -> ")

    def tearDown(self):
        self.app.close()
        self.shots.cleanup()

    def shot(self, name):
        return capture_painted(self.app, os.path.join(self.shots.name, name + ".png"))

    def wait_for_colour(self, name, point, colour):
        """Screenshots until the design point shows the colour (the view follows at the next paint)."""
        def shows():
            return near(self.app.design_pixel(self.shot(name), *point), colour)
        wait_for(shows, what="%s at %s on %s" % (colour, point, name))

    def test_every_sub_view_opens_and_leads_back(self):
        self.wait_for_colour("main", (78, 631), PLAY)

        for control, centre, state in SUB_VIEWS:
            with self.subTest(state=state):
                self.app.click_design(*centre)
                self.app.wait_for_log("[control] button: %s (trigger=%s_button_click, event=clicked)" % (control, control))
                self.app.wait_for_log("[mvp_view] active state -> " + state)
                self.wait_for_colour(state, (20, 16), BUTTON)

                lines_before = len(self.app.log_lines())
                self.app.click_design(*BACK_BUTTON)
                wait_for(lambda: "[mvp_view] active state -> MAIN_VIEW" in self.app.log_lines()[lines_before:],
                         what="the way back to MAIN_VIEW")
                self.wait_for_colour("back", (78, 631), PLAY)

        trace = [l for l in self.app.log_lines() if l.startswith("[click-trace] mouseUp kind=button ctrl=mixer ")]
        self.assertEqual(len(trace), 1)
        self.assertTrue(trace[0].endswith(" bounds=(0,0,80x40) contains=1"), trace[0])
        self.assertEqual(self.app.stop(), 0)

    def test_a_window_of_another_shape_shows_the_whole_design_undistorted(self):
        # Without a window manager nothing keeps the window at 16:9. The editor then fills the
        # window below the menu bar (1000 x 776 here) and the view scales the design by
        # 1000 / 1280 into it, centred; above and below it shows its background.
        self.wait_for_colour("main", (78, 631), PLAY)
        self.app.resize(1000, 800)
        view = (1000, 800 - self.app.content_top)

        def scaled():
            shot = self.shot("resized")
            return (near(self.app.design_pixel(shot, 640, 360, view), CANVAS, 12)
                    and near(self.app.design_pixel(shot, 78, 631, view), PLAY, 12)
                    and near(pixel(shot, 500, 780), BACKGROUND))
        wait_for(scaled, what="the design scaled into the 1000x800 window")

        shot = self.shot("resized")
        # The stop button (rounded square, 112..156 across) lies where the scale puts it.
        self.assertTrue(near(self.app.design_pixel(shot, 115, 629, view), BUTTON, 12))
        self.assertTrue(near(self.app.design_pixel(shot, 1250, 700, view), CANVAS, 12))
        self.assertEqual(self.app.stop(), 0)


if __name__ == "__main__":
    unittest.main()
