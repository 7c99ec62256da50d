"""The built stand-alone program starts in an X display, shows its window and logs its start."""
import os
import tempfile
import unittest

from sonvella_driver import SONVELLA_APP_T, capture_painted, pixel

PROGRAM = os.environ["SONVELLA_APP"]


class SMOKE_TEST(unittest.TestCase):
    def test_starts_with_its_window_and_log_then_quits_cleanly(self):
        with SONVELLA_APP_T(PROGRAM) as app:
            boot = app.wait_for_log("[boot] file logger -> ")
            self.assertEqual(boot, "[boot] file logger -> " + app.log_path)
            self.assertIn("Sonvella v0.1.22 log start", app.log_lines())

            _, _, width, height = app.geometry()
            self.assertGreaterEqual(width, 1280)
            self.assertGreaterEqual(height, 720)
            self.assertLessEqual(width, 1280 + 64)
            self.assertLessEqual(height, 720 + 96)

            with tempfile.TemporaryDirectory() as shots:
                shot = capture_painted(app, os.path.join(shots, "window.png"))
                # The editor's view fills the window with the design's dark background.
                r, g, b = pixel(shot, 20, 20)
                self.assertLess(max(r, g, b), 64)

            self.assertEqual(app.stop(), 0)


if __name__ == "__main__":
    unittest.main()
