"""The LV2 plug-in's editor in jalv.gtk3, a real host window, driven with the real pointer and keys
(XTest) as a user would: it shows the welcome screen as the program paints it, at 1280 x 720; a
click on "Get Started" moves it to the agreements screen; with the keyboard focus on the host's
window, as a desktop gives a window it activates, a click on a text field takes the keys into it;
and a whole e-mail sign-in against the development backend ends on the main view, its replies
reaching the view through the host's own event loop. A Google sign-in started in the editor ends
in the stand-alone program, which the page's link starts and which stores the session: the open
editor follows it to the main view and stops polling, and the next instance resumes it. Hosted, the plug-in writes no log file (its
lines go to the host's standard error, where the test reads them), registers no link handler and
shows no menu bar; the signed-in session is the one file it keeps.

jalv.gtk3 needs a JACK server: a private one on the dummy driver. Skipped, saying why, where jalv
or jackd is missing or jackd cannot start."""
import html
import json
import os
import re
import stat
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import urllib.request

from plugin_hosts import HOST_HOME_T, LV2_URI, skip_without
from design_points import (ACCEPT_PRIVACY, ACCEPT_TERMS, CODE_FIELD, CONTINUE, EMAIL_FIELD, GET_STARTED, GOOGLE, SEND_CODE,
                           VERIFY)
from desktops import start_x_server, stop_process_group
from jack_session import JACK_SERVER_T
from sonvella_driver import DEV_BACKEND_T, SONVELLA_APP_T, has_dev_backend, near, pixel, run, session_path, wait_for

SCREENSHOTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "screenshots")
CLIENT = "sonvella_editor"
STATE = "[mvp_view] active state -> "
INVITED = "ann@example.com"

BACKGROUND = (17, 20, 24)      # the editor's background, in the letterbox bars
WELCOME_CANVAS = (26, 26, 46)  # the welcome screen's own background
GET_STARTED_EDGE = (545, 448)  # inside "Get Started", left of its text, in design units
BLUE = (68, 136, 255)          # the button there

# The desktop's xdg-open for the host: records the page it is asked to open, opens nothing.
BROWSER = """#!%(python)s
import json, sys
with open(%(record)r, "a") as f:
    f.write(json.dumps(sys.argv[1:]) + "\\n")
"""
# The backend holds each Google poll this long before it answers: a sign-in that ends in the editor
# must have ended through the session the stand-alone program stored, not through a poll.
HELD_POLL_MS = 20000

# A screenshot of the editor matches the program's own painting of a screen when no more than this
# share of its pixels differ by more than a few levels (text is drawn by the same renderer; the
# share leaves room for antialiasing at the edges).
MAX_DIFFERENT_SHARE = 0.002
# Drawn at scale 2, the editor matches the painting at scale 1 made twice the size except along the
# edges of text and shapes, which the denser drawing places to the half pixel: no more than this
# share of pixels differ by more than the fuzz.
MAX_DIFFERENT_SHARE_AT_2 = 0.02
# ...and it is drawn at that density, not as an image of the design's size made larger: at least this
# share of its pixels differ from the same shot with each 2 x 2 block made one pixel's colour.
MIN_DENSE_SHARE = 0.002


class HOST_GONE_T(RuntimeError):
    """The host ended while the test waited for it."""


class HOSTED_EDITOR_T:
    """jalv.gtk3 showing the plug-in's editor, its output (with the plug-in's log lines) in a file."""

    def __init__(self, home, server):
        self.home = home
        self.output_path = os.path.join(home.folder, "jalv.log")
        self.env = dict(home.env, **server.env)
        self.start()
        try:
            self.toplevel, self.editor = wait_for(self._find_windows, what="jalv.gtk3's window with the editor")
        except HOST_GONE_T as gone:
            # On this shared machine the display a test was given is now and then not yet (or no
            # longer) the one it reaches as GTK starts: the host ends before it loads any plug-in.
            # Once the display answers, the host is started again; any other end fails the test.
            if "Cannot open display" not in str(gone) or "[" in self.output():
                raise
            wait_for(lambda: run("xdpyinfo").returncode == 0, what="the X display")
            self.start()
            self.toplevel, self.editor = wait_for(self._find_windows, what="jalv.gtk3's window with the editor")

    def start(self):
        with open(self.output_path, "w") as output:
            self.process = subprocess.Popen(["jalv.gtk3", "-x", "--jack-name", CLIENT, LV2_URI], env=self.env,
                                            cwd=self.home.folder, stdin=subprocess.DEVNULL, stdout=output,
                                            stderr=subprocess.STDOUT)

    def _find_windows(self):
        if self.process.poll() is not None:
            raise HOST_GONE_T("jalv.gtk3 ended: " + self.output())
        toplevel, editor = None, None
        for window in run("xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid)).stdout.split():
            name = run("xdotool", "getwindowname", window).stdout.strip()
            geometry = self.geometry(window)
            if geometry is None or geometry[2] < 320:
                continue
            # The host's window carries the plug-in's name; the editor's own window, inside it, none.
            if name == "Sonvella":
                toplevel = window
            elif name == "":
                editor = window
        return (toplevel, editor) if toplevel and editor else None

    def geometry(self, window=None):
        """(x, y, width, height) on the screen."""
        values = {}
        for line in run("xdotool", "getwindowgeometry", "--shell", window or self.editor).stdout.splitlines():
            key, _, value = line.partition("=")
            if value.lstrip("-").isdigit():
                values[key] = int(value)
        if all(k in values for k in ("X", "Y", "WIDTH", "HEIGHT")):
            return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]
        return None

    def output(self):
        with open(self.output_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def log_lines(self):
        return [line for line in self.output().splitlines() if line.startswith("[")]

    def wait_for_log(self, text):
        return wait_for(lambda: next((l for l in self.log_lines() if text in l), None),
                        what="the plug-in's line containing " + repr(text))

    def design_point(self, x, y):
        """A point of the 1280 x 720 design in the editor's window, through the view's letterbox."""
        _, _, width, height = self.geometry()
        scale = min(width / 1280.0, height / 720.0)
        return (int(round((width - scale * 1280) / 2 + scale * x)), int(round((height - scale * 720) / 2 + scale * y)))

    def click(self, x, y):
        """Moves the real pointer over a design point and clicks there."""
        wx, wy = self.design_point(x, y)
        run("xdotool", "mousemove", "--window", self.editor, str(wx), str(wy))
        run("xdotool", "click", "1")

    def focus_host_window(self):
        """Gives the keyboard focus to the host's window, as a window manager does for the window
        the user activates: keys reach the editor only if it takes them from there."""
        run("xdotool", "windowfocus", "--sync", self.toplevel)

    def type_into(self, field, point, text):
        """Clicks a text input and types into it with the real keyboard (to whichever window has the
        focus); returns once the view has taken every key."""
        changes = "[control] text_input: %s (" % field
        before = sum(changes in l for l in self.log_lines())
        self.click(*point)
        run("xdotool", "type", "--delay", "30", "--", text, timeout=20 + len(text))
        wait_for(lambda: sum(changes in l for l in self.log_lines()) - before == len(text),
                 what="every key of %r in the %s input" % (text, field))

    def screenshot(self, path):
        x, y, width, height = self.geometry()
        # Away from every control, so that no hover shows.
        run("xdotool", "mousemove", "--window", self.editor, "2", "2")
        result = run("import", "-silent", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, x, y), "+repage",
                     path)
        if result.returncode != 0:
            raise RuntimeError("import failed: " + result.stderr)
        return path

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=60)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def different_share(shot, reference, fuzz="3%"):
    """The share of pixels that differ by more than a few levels between two images of one size."""
    result = run("compare", "-metric", "AE", "-fuzz", fuzz, shot, reference, "null:")
    width, height = map(int, run("identify", "-format", "%w %h", reference).stdout.split())
    return float(result.stderr.split()[0]) / (width * height)


class JALV_EDITOR_TEST(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="sonvella_jalv_editor_")
        cls.server = JACK_SERVER_T(cls.folder.name)
        if cls.server.unavailable:
            print("SKIPPED: jalv.gtk3 needs a JACK server and none can run here: " + cls.server.unavailable, flush=True)
            raise unittest.SkipTest(cls.server.unavailable)

    @classmethod
    def tearDownClass(cls):
        cls.server.close()
        cls.folder.cleanup()

    def setUp(self):
        skip_without(self, "jalv.gtk3", "xdotool", "import", package="jalv, xdotool, imagemagick", display=True)
        run("xset", "r", "off")
        self.home = HOST_HOME_T()
        self.addCleanup(self.home.close)

    def start_editor(self):
        editor = HOSTED_EDITOR_T(self.home, self.server)
        self.addCleanup(editor.close)
        editor.wait_for_log("[mvp_view] no session")
        return editor

    def assert_shows(self, editor, state):
        """Waits until the editor shows the program's own painting of `state`."""
        reference = os.path.join(SCREENSHOTS, state + ".png")
        shot = os.path.join(self.home.folder, state + ".png")
        shares = []

        def shown():
            shares.append(different_share(editor.screenshot(shot), reference))
            return shares[-1] <= MAX_DIFFERENT_SHARE
        try:
            wait_for(shown, what=state + " on the screen")
        except TimeoutError:
            self.fail("the editor never showed %s; differing share of pixels %s" % (state, shares[-3:]))

    def assert_hosted(self, editor):
        """No log file, no link handler, no menu bar of the program's in the host."""
        lines = editor.log_lines()
        self.assertFalse([l for l in lines if l.startswith(("[boot]", "[url_scheme]", "[winsparkle]"))], lines)
        self.assertFalse(os.path.exists(os.path.join(self.home.folder, ".config", "Sonvella", "sonvella.log")))
        self.assertFalse(os.path.exists(os.path.join(self.home.folder, ".local", "share", "applications")))

    def start_backend(self, *options):
        """The development backend on its fixed port, inviting INVITED; skips the test without one."""
        if not has_dev_backend():
            self.skipTest("needs a development build (API_BASE_URL on http://127.0.0.1) and its development backend")
        invites = os.path.join(self.home.folder, "invites")
        with open(invites, "w") as f:
            f.write(INVITED + "\n")
        backend = DEV_BACKEND_T(self.home.folder, ["--invite-file", invites, *options])
        self.addCleanup(backend.close)
        return backend

    def agree_up_to_sign_in(self, editor):
        """From the welcome screen through the agreements to the e-mail sign-in screen."""
        editor.click(*GET_STARTED)
        editor.wait_for_log(STATE + "ONBOARDING_AGREEMENTS")
        editor.click(*ACCEPT_PRIVACY)
        editor.click(*ACCEPT_TERMS)
        editor.click(*CONTINUE)
        editor.wait_for_log(STATE + "ONBOARDING_SIGN_IN_EMAIL")

    def test_shows_the_welcome_screen_and_get_started_leads_on(self):
        editor = self.start_editor()
        self.assertEqual(editor.geometry()[2:], (1280, 720))
        self.assert_shows(editor, "ONBOARDING_WELCOME")

        editor.click(*GET_STARTED)
        editor.wait_for_log(STATE + "ONBOARDING_AGREEMENTS")
        self.assert_shows(editor, "ONBOARDING_AGREEMENTS")

        self.assert_hosted(editor)
        # Nothing of the program's in the home folder: the view found no session, and wrote none.
        self.assertEqual(self.home.program_files(), [])

    def test_a_host_window_of_another_shape_letterboxes_the_design_and_clicks_land(self):
        editor = self.start_editor()
        # The host's window made larger and taller than 16:9 (its menu bar takes 25 pixels): the
        # editor takes all of it, and the view draws the design at 1600 / 1280 in the middle, with
        # the background above and below.
        run("xdotool", "windowsize", editor.toplevel, "1600", "1025")
        wait_for(lambda: editor.geometry()[2:] == (1600, 1000), what="the editor at 1600 x 1000")
        shot = os.path.join(self.home.folder, "letterboxed.png")

        def letterboxed():
            editor.screenshot(shot)
            return (near(pixel(shot, 800, 10), BACKGROUND) and near(pixel(shot, 800, 990), BACKGROUND)
                    and near(pixel(shot, *editor.design_point(640, 100)), WELCOME_CANVAS, 12)
                    and near(pixel(shot, *editor.design_point(*GET_STARTED_EDGE)), BLUE, 12))
        wait_for(letterboxed, what="the design letterboxed in the 1600 x 1000 editor")

        editor.click(*GET_STARTED)
        editor.wait_for_log(STATE + "ONBOARDING_AGREEMENTS")

    def test_at_the_desktops_scale_of_2_the_editor_fills_the_host_drawn_at_that_density(self):
        """jalv sends no scale: the editor follows the desktop's, on an X server of its own big enough
        for it. (Under GDK_SCALE suil sizes the editor's window in GTK's units: not followed.)"""
        reference = os.path.join(self.home.folder, "welcome_at_2.png")
        run("convert", os.path.join(SCREENSHOTS, "ONBOARDING_WELCOME.png"), "-sample", "200%", reference)
        outer_display = os.environ.get("DISPLAY")
        server, display = start_x_server(3200, 2000)
        try:
            os.environ["DISPLAY"] = display
            subprocess.run(["xrdb", "-nocpp", "-merge"], input="Xft.dpi: 192\n", text=True, check=True)
            self.home.env.pop("GDK_SCALE", None)
            self.home.env["DISPLAY"] = display
            self.check_editor_at_2(reference)
        finally:
            stop_process_group(server)
            if outer_display is None:
                os.environ.pop("DISPLAY", None)
            else:
                os.environ["DISPLAY"] = outer_display

    def check_editor_at_2(self, reference):
        editor = HOSTED_EDITOR_T(self.home, self.server)
        try:
            editor.wait_for_log("[mvp_view] no session")
            wait_for(lambda: editor.geometry()[2:] == (2560, 1440), what="the editor at 2560 x 1440")
            shot = os.path.join(self.home.folder, "at_2.png")
            shares = []

            def shown():
                shares.append(different_share(editor.screenshot(shot), reference, fuzz="10%"))
                return shares[-1] <= MAX_DIFFERENT_SHARE_AT_2
            try:
                wait_for(shown, what="the welcome screen at twice its size")
            except TimeoutError:
                self.fail("the editor never showed the welcome screen at 2; differing share %s" % shares[-3:])
            blocky = os.path.join(self.home.folder, "at_2_blocky.png")
            run("convert", shot, "-sample", "50%", "-sample", "200%", blocky)
            self.assertGreaterEqual(different_share(shot, blocky), MIN_DENSE_SHARE, "drawn at scale 1 and made larger")

            # The host's window made wider than 16:9: the editor takes all of it and letterboxes the
            # design, and a click lands on the button drawn there.
            _, _, _, toplevel_height = editor.geometry(editor.toplevel)
            menu_bar = toplevel_height - 1440
            run("xdotool", "windowsize", editor.toplevel, "3000", str(1440 + menu_bar))
            wait_for(lambda: editor.geometry()[2:] == (3000, 1440), what="the editor at 3000 x 1440")

            def letterboxed():
                editor.screenshot(shot)
                return (near(pixel(shot, 100, 720), BACKGROUND) and near(pixel(shot, 2900, 720), BACKGROUND)
                        and near(pixel(shot, *editor.design_point(640, 100)), WELCOME_CANVAS, 12)
                        and near(pixel(shot, *editor.design_point(*GET_STARTED_EDGE)), BLUE, 12))
            wait_for(letterboxed, what="the design letterboxed in the 3000 x 1440 editor")
            editor.click(*GET_STARTED)
            editor.wait_for_log(STATE + "ONBOARDING_AGREEMENTS")
        finally:
            editor.close()

    def test_an_email_sign_in_in_the_host_ends_on_the_main_view(self):
        backend = self.start_backend()
        editor = self.start_editor()
        self.agree_up_to_sign_in(editor)

        # The keys go to the host's window; the editor takes them once its field is clicked.
        editor.focus_host_window()
        editor.type_into("email", EMAIL_FIELD, INVITED)
        editor.click(*SEND_CODE)
        editor.wait_for_log("[auth] challenge_token issued; advancing to SIGN_IN_CODE")
        editor.wait_for_log(STATE + "ONBOARDING_SIGN_IN_CODE")
        code = backend.wait_for_match(r"request-code: sign-in code for %s: (\d{6})$" % re.escape(INVITED)).group(1)

        editor.type_into("code", CODE_FIELD, code)
        editor.click(*VERIFY)
        editor.wait_for_log("[auth] signed in as %s role=tester -> MAIN_VIEW" % INVITED)
        editor.wait_for_log(STATE + "MAIN_VIEW")

        self.assert_hosted(editor)
        with open(session_path(self.home.folder), encoding="utf-8") as f:
            self.assertEqual(json.load(f)["user_email"], INVITED)

    def test_a_google_sign_in_ends_in_the_stand_alone_program_and_the_open_editor_follows(self):
        """A host cannot take the page's sonvella:// link: the desktop starts the stand-alone program
        with it, which stores the session."""
        backend = self.start_backend("--fail", "/launch/auth/google/poll=slow:%d" % HELD_POLL_MS)
        bin_dir = os.path.join(self.home.folder, "bin")
        os.makedirs(bin_dir)
        record = os.path.join(self.home.folder, "browser_calls")
        browser = os.path.join(bin_dir, "xdg-open")
        with open(browser, "w") as f:
            f.write(BROWSER % {"python": sys.executable, "record": record})
        os.chmod(browser, os.stat(browser).st_mode | stat.S_IXUSR)
        self.home.env["PATH"] = bin_dir + os.pathsep + self.home.env.get("PATH", "")

        base = "http://127.0.0.1:%d" % backend.port

        editor = self.start_editor()
        self.agree_up_to_sign_in(editor)
        editor.click(*GOOGLE)
        editor.wait_for_log("[auth] opening Google OAuth URL in default browser")
        state = backend.wait_for_match(r"google/url: pending sign-in (\S+);").group(1)

        def browser_calls():
            with open(record, encoding="utf-8") as f:
                return [json.loads(line) for line in f]
        # The host's editor hands the Google page to the desktop's browser, as the program does.
        calls = wait_for(lambda: os.path.exists(record) and browser_calls(), what="the browser's call")
        self.assertEqual(calls, [["%s/dev/google/authorize?state=%s" % (base, state)]])
        # The first poll is on its way (the backend holds it) when the user approves in the browser
        # and clicks the page's link: the desktop starts the stand-alone program with it, which
        # signs in with the state the plug-in noted.
        polls = "fail: GET /launch/auth/google/poll answers after"
        backend.wait_for_line(polls)
        query = urllib.parse.urlencode({"state": state, "email": INVITED})
        approved = urllib.request.urlopen(base + "/dev/google/approve?" + query, timeout=30).read().decode()
        link = html.unescape(re.search(r'href="(sonvella://auth/google\?[^"]+)"', approved).group(1))
        app = SONVELLA_APP_T(os.environ["SONVELLA_APP"], home=self.home.folder, args=[link])
        self.addCleanup(app.close)
        app.start(wait_for_window=False)

        # From the session stored to the open editor following it, and to the main view on screen.
        following = "[auth] following the stored session: signed in as %s (role=tester)" % INVITED
        wait_for(lambda: following in editor.output(), what="the editor to follow the stored session", poll=0.01)
        followed_at = time.time()
        stored_at = os.stat(session_path(self.home.folder)).st_mtime
        editor.wait_for_log(STATE + "MAIN_VIEW")
        app.wait_for_log("[oauth-cb] signed in as %s (role=tester)" % INVITED)
        app.window = wait_for(app._find_window, what="the Sonvella window")
        # The program's window opened over the host's.
        run("xdotool", "windowraise", editor.toplevel)
        self.assert_shows(editor, "MAIN_VIEW")
        shown_at = time.time()
        print("session follow lag: stored -> editor signed in %.0f ms, -> main view seen on screen %.0f ms"
              % ((followed_at - stored_at) * 1000, (shown_at - stored_at) * 1000), flush=True)
        with open(session_path(self.home.folder), encoding="utf-8") as f:
            token = json.load(f)["access_token"]
        self.assertEqual(token, backend.wait_for_match(r"google/verify: %s signed in, token (\S+)" % re.escape(INVITED)).group(1))

        # The editor stopped polling: the poll on its way is answered (with the finished sign-in)
        # and dropped, and none follows it.
        editor.wait_for_log("[oauth] a session was stored meanwhile; polling ends")
        backend.wait_for_line("GET /launch/auth/google/poll?state=%s -> 200" % state)
        self.assertEqual(app.stop(), 0)
        editor.close()
        # The next host run writes its output to the same file.
        oauth_lines = [l for l in editor.log_lines() if l.startswith("[oauth]")]

        # The next instance opened resumes the session, and the backend accepts its token.
        later = HOSTED_EDITOR_T(self.home, self.server)
        self.addCleanup(later.close)
        later.wait_for_log("[mvp_view] resuming signed-in session for " + INVITED)
        self.assert_shows(later, "MAIN_VIEW")
        backend.wait_for_line("GET /launch/verify-token?token=%s -> 200" % token)
        self.assertEqual(backend.text().count(polls), 1)
        self.assertEqual(oauth_lines, ["[oauth] a session was stored meanwhile; polling ends"])
        with open(session_path(self.home.folder), encoding="utf-8") as f:
            self.assertEqual(json.load(f)["access_token"], token)


if __name__ == "__main__":
    unittest.main()
