"""The program on the Linux desktop: its menu bar and About box, and a start by a sonvella:// link
that signs in (as a link clicked in the browser after a Google sign-in starts the program)."""
import json
import os
import re
import tempfile
import unittest
import urllib.parse
import urllib.request

from sonvella_driver import (DEV_BACKEND_T, MENU_BAR_HEIGHT, SONVELLA_APP_T, capture_painted, has_dev_backend,
                             pixel, run, session_path, wait_for)

PROGRAM = os.environ["SONVELLA_APP"]
API_BASE_URL = os.environ.get("SONVELLA_API_BASE_URL", "")

BACKGROUND = (17, 20, 24)  # the window background around the view


def process_windows(app):
    """The program's visible windows as {window id: title}."""
    found = run("xdotool", "search", "--onlyvisible", "--pid", str(app.process.pid), "--name", "").stdout.split()
    return {window: run("xdotool", "getwindowname", window).stdout.strip() for window in found}


def window_titled(app, title):
    return next((window for window, name in process_windows(app).items() if name == title), None)


class MENU_BAR_TEST(unittest.TestCase):
    def setUp(self):
        self.shots = tempfile.TemporaryDirectory()
        self.app = SONVELLA_APP_T(PROGRAM)
        self.app.start()
        self.app.wait_for_log("[boot] file logger -> ")

    def tearDown(self):
        self.app.close()
        self.shots.cleanup()

    def test_help_menu_shows_the_about_box(self):
        shot = capture_painted(self.app, os.path.join(self.shots.name, "window.png"))
        width = self.app.geometry()[2]
        # The menu bar is drawn above the view: not the window's background colour.
        self.assertNotEqual(pixel(shot, width - 4, MENU_BAR_HEIGHT // 2), BACKGROUND)

        # "Help" is the second menu, right of "Audio"; its menu lists the About item second.
        run("xdotool", "mousemove", "--window", self.app.window, "90", str(MENU_BAR_HEIGHT // 2))
        run("xdotool", "click", "--window", self.app.window, "1")
        popup = wait_for(self.popup, what="the Help menu")
        run("xdotool", "key", "--window", popup, "Down", "Down", "Return")

        about = wait_for(lambda: window_titled(self.app, "About Sonvella"), what="the About box")
        about_shot = os.path.join(self.shots.name, "about.png")
        x, y, w, h = self.app._read_geometry(about)
        wait_for(lambda: run("import", "-silent", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                             about_shot).returncode == 0, what="a screenshot of the About box")
        # An alert with text on it: more than one colour inside the box.
        colours = run("convert", about_shot, "-format", "%k", "info:").stdout.strip()
        self.assertGreater(int(colours or "0"), 8)

    def popup(self):
        """The Help menu's pop-up window, once it is shown: a small window of the program."""
        for window in process_windows(self.app):
            geometry = self.app._read_geometry(window)
            if window != self.app.window and geometry is not None and 40 < geometry[3] < 400 and geometry[2] < 600:
                return window
        return None


class STARTUP_LINK_TEST(unittest.TestCase):
    def setUp(self):
        if not has_dev_backend():
            self.skipTest("needs a development build (API_BASE_URL on http://127.0.0.1) and its development backend")
        self.folder = tempfile.TemporaryDirectory()
        self.backend = DEV_BACKEND_T(self.folder.name, ["--invite", "ann@example.com"])
        self.app = None

    def tearDown(self):
        if self.app is not None:
            self.app.close()
        self.backend.close()
        self.folder.cleanup()

    def approved_link(self):
        """A Google sign-in started and approved on the development backend, as its deep link."""
        request = urllib.request.Request(API_BASE_URL + "/launch/auth/google/url", data=b"{}",
                                         headers={"Content-Type": "application/json"})
        state = json.load(urllib.request.urlopen(request, timeout=30))["state"]
        query = urllib.parse.urlencode({"state": state, "email": "ann@example.com"})
        page = urllib.request.urlopen(API_BASE_URL + "/dev/google/approve?" + query, timeout=30).read().decode()
        return re.search(r'href="(sonvella://auth/google\?[^"]+)"', page).group(1).replace("&amp;", "&")

    def test_started_by_a_link_the_program_signs_in_and_registers_its_scheme(self):
        link = self.approved_link()
        code = urllib.parse.parse_qs(urllib.parse.urlsplit(link).query)["code"][0]

        self.app = SONVELLA_APP_T(PROGRAM, args=[link])
        self.app.start()
        self.app.wait_for_log("[oauth-cb] signed in as ann@example.com")
        self.app.wait_for_log("[mvp_view] active state -> MAIN_VIEW")
        redacted = link.replace("code=" + urllib.parse.quote(code, safe=""), "code=REDACTED")
        self.app.wait_for_log("[url_scheme] startup URL from argv: " + redacted)
        self.assertFalse([l for l in self.app.log_lines() if code in l], "the code must never be logged")

        with open(session_path(self.app.home), encoding="utf-8") as f:
            self.assertEqual(json.load(f)["user_email"], "ann@example.com")

        # The scheme is registered for this user: a hidden entry that starts this program with the link.
        entry_path = os.path.join(self.app.home, ".local", "share", "applications", "sonvella-url-handler.desktop")
        with open(entry_path, encoding="utf-8") as f:
            entry = f.read()
        self.assertIn("MimeType=x-scheme-handler/sonvella;", entry)
        self.assertIn('Exec="%s" %%u' % os.path.realpath(PROGRAM), entry)
        with open(os.path.join(self.app.home, ".config", "mimeapps.list"), encoding="utf-8") as f:
            self.assertIn("x-scheme-handler/sonvella=sonvella-url-handler.desktop", f.read())
        self.assertEqual(self.app.stop(), 0)


if __name__ == "__main__":
    unittest.main()
