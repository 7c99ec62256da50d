"""The program on a high-density screen: each way a desktop asks for a scale of 2 opens the window at
twice the design's size in the screen's pixels, with the design drawn at the doubled positions; and
a desktop that asks for a scale no screen can show (any X client can set the resource database)
gets one between 1 and 8, and where even the smallest window would be larger than the screen at
it, the largest scale at which it fits.

Each case runs on an X server of its own (Xvfb, no window manager) big enough for the doubled
window, kept from resetting when its last client leaves, so a resource set before the program
starts is still there when it does.
"""
import os
import subprocess
import tempfile
import unittest

from desktops import start_x_server, stop_process_group
from sonvella_driver import SONVELLA_APP_T, capture_painted, near, pixel, run, wait_for

PROGRAM = os.environ["SONVELLA_APP"]

BACKGROUND = (26, 26, 46)   # the design's background
ACCENT = (68, 136, 255)     # the "Get Started" button, 220 x 56 at 530, 420 of the welcome screen


class X_SERVER_T:
    """An Xvfb of its own on a free display number."""

    def __init__(self, *args, screen="3200x2000"):
        width, height = (int(v) for v in screen.split("x"))
        self.process, self.display = start_x_server(width, height, args)

    def close(self):
        stop_process_group(self.process)


class HIGH_DENSITY_TEST(unittest.TestCase):
    def setUp(self):
        self.outer_display = os.environ.get("DISPLAY")
        self.helpers = []
        self.shots = tempfile.TemporaryDirectory()

    def tearDown(self):
        for helper in reversed(self.helpers):
            helper.terminate()
            helper.wait()
        if self.outer_display is None:
            os.environ.pop("DISPLAY", None)
        else:
            os.environ["DISPLAY"] = self.outer_display
        self.shots.cleanup()

    def serve_xsettings(self, text):
        config = os.path.join(self.shots.name, "xsettingsd.conf")
        with open(config, "w") as f:
            f.write(text)
        console = os.path.join(self.shots.name, "xsettingsd.log")
        with open(console, "w") as out:
            helper = subprocess.Popen(["xsettingsd", "-c", config], stdout=out, stderr=subprocess.STDOUT)
        self.helpers.append(helper)

        def serving():
            self.assertIsNone(helper.poll(), "xsettingsd exited")
            with open(console) as f:
                return "Took ownership of selection _XSETTINGS_S0" in f.read()
        wait_for(serving, what="xsettingsd serving the display's settings")

    def set_resources(self, text):
        result = subprocess.run(["xrdb", "-nocpp", "-merge"], input=text, text=True, capture_output=True)
        self.assertEqual(result.returncode, 0, result.stderr)

    def open_window(self, scale, server_args=(), env=None, prepare=None, screen="3200x2000", look=True,
                    window=(1280, 744)):
        """Starts the program on a new X server and checks its window at `scale`: its size (`window`
        in the design's units, menu bar included) and (with `look`) the welcome screen's background
        and button on either side of the button's left edge."""
        server = X_SERVER_T(*server_args, screen=screen)
        try:
            os.environ["DISPLAY"] = server.display
            if prepare is not None:
                prepare()
            app_env = {"DISPLAY": server.display, "GDK_SCALE": None}
            app_env.update(env or {})
            with SONVELLA_APP_T(PROGRAM, env=app_env) as app:
                app.wait_for_log("[boot] file logger -> ")
                size = (round(window[0] * scale), round(window[1] * scale))
                # At a scale that is not a whole number each size in the design's units is rounded to
                # the screen's pixels on its way, by up to a few pixels in all.
                slack = 0 if scale == int(scale) else 6
                screen_size = tuple(int(v) for v in screen.split("x"))

                # The window found first may be replaced as the window is set up (slowly at large
                # scales): look for it anew until one has the size.
                def shown_at_size():
                    window = app._find_window()
                    geometry = app._read_geometry(window) if window else None
                    if geometry is not None and all(abs(a - b) <= slack for a, b in zip(geometry[2:], size)):
                        app.window = window
                        return True
                    return False
                wait_for(shown_at_size, what="the window at %d x %d" % size, deadline=20)
                geometry = app._read_geometry(app.window)
                self.assertTrue(geometry[2] <= screen_size[0] and geometry[3] <= screen_size[1], geometry)
                if not look:
                    self.assertEqual(app.stop(), 0)
                    return

                shot = capture_painted(app, os.path.join(self.shots.name, "window.png"))
                menu_bar = 24 * scale

                def at(x, y):
                    return pixel(shot, x, menu_bar + y)

                # The button's edge at design x 530 lies between the pixels 530s - 1 and 530s, each
                # in its own colour: drawn at the screen's resolution, not as an image of the design
                # size scaled up, which would blend the two pixels beside the edge.
                for x, y, expected in ((20 * scale, 20 * scale, BACKGROUND),
                                       (530 * scale - 1, 448 * scale, BACKGROUND),
                                       (530 * scale, 448 * scale, ACCENT),
                                       (749 * scale, 448 * scale, ACCENT),
                                       (750 * scale, 448 * scale, BACKGROUND)):
                    self.assertTrue(near(at(x, y), expected), "pixel %d, %d is %s, not %s" % (x, y, at(x, y), expected))
                self.assertEqual(app.stop(), 0)
        finally:
            for helper in reversed(self.helpers):
                helper.terminate()
                helper.wait()
            self.helpers = []
            server.close()

    def test_nothing_asked_opens_at_the_design_size(self):
        self.open_window(1)

    def test_xsettings_window_scaling_factor(self):
        self.open_window(2, prepare=lambda: self.serve_xsettings("Gdk/WindowScalingFactor 2\n"))

    def test_xft_dpi_resource(self):
        self.open_window(2, prepare=lambda: self.set_resources("Xft.dpi: 192\n"))

    def test_gdk_scale(self):
        self.open_window(2, env={"GDK_SCALE": "2"})

    def test_screen_of_192_dpi(self):
        # With GNOME's "automatic" scaling-factor of 0, where gsettings is installed, or none.
        self.open_window(2, server_args=("-dpi", "192"))

    def test_scales_no_screen_can_show_are_kept_between_1_and_8_and_to_what_the_screen_holds(self):
        # (what the desktop asks for, the screen, the scale the window opens at, its size in the
        # design's units). At a scale of 8 the screen of 10240 x 6000 pixels is 1280 x 750 of the
        # design's units: the window takes 90 % of it at 16:9 below the menu bar, 1152 x 648 + 24, so
        # 9216 x 5376 pixels. On a screen of 1920 x 1080 even the smallest window (853 x 480 + 24)
        # is larger than the screen at 8: it opens at the largest scale at which it takes no more
        # than 90 % of the screen, 972 / 504 (about 1645 x 972 pixels).
        desktops = (("Xft.dpi: inf", {}, "3200x2000", 1, (1280, 744)),
                    ("Xft.dpi: nan", {}, "3200x2000", 1, (1280, 744)),
                    ("Xft.dpi: 48", {}, "3200x2000", 1, (1280, 744)),
                    ("Xft.dpi: 2000", {}, "10240x6000", 8, (1152, 672)),
                    ("", {"GDK_SCALE": "100"}, "10240x6000", 8, (1152, 672)),
                    ("", {"GDK_SCALE": "100"}, "1920x1080", 972 / 504, (853, 504)))
        for resources, env, screen, scale, window in desktops:
            with self.subTest(resources=resources, env=env, screen=screen):
                prepare = (lambda text=resources: self.set_resources(text + "\n")) if resources else None
                self.open_window(scale, env=env, prepare=prepare, screen=screen, look=scale == 1, window=window)


if __name__ == "__main__":
    unittest.main()
