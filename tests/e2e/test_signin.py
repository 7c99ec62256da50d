"""Signing in on the real program with real clicks and typing, against the development backend:
by e-mail and one-time code, an address off the invite list, and Google through a stand-in browser."""
import html
import json
import os
import re
import shlex
import shutil
import stat
import sys
import tempfile
import unittest
import urllib.parse
import urllib.request

from design_points import (ACCEPT_PRIVACY, ACCEPT_TERMS, CODE_FIELD, CONTINUE, EMAIL_FIELD, GET_STARTED, GOOGLE,
                           RESEND, SEND_CODE, VERIFY)
from sonvella_driver import (DEV_BACKEND_T, SONVELLA_APP_T, capture_painted, has_dev_backend, near, run, session_path,
                             wait_for)

PROGRAM = os.environ["SONVELLA_APP"]
API_BASE_URL = urllib.parse.urlsplit(os.environ.get("SONVELLA_API_BASE_URL", ""))
API_BASE = "http://127.0.0.1:%s" % API_BASE_URL.port

INVITED = "ann@example.com"
NOT_INVITED = "zed@example.com"

PLAY = (78, 631)               # the main view's play button, in design units

BLUE = (68, 136, 255)          # the play button, the welcome screen's "Get Started"

NO_SESSION = "[mvp_view] no session \u2014 starting at ONBOARDING_WELCOME"
STATE = "[mvp_view] active state -> "


# The stand-in for the desktop's xdg-open: records its arguments (one JSON list a line) and, given
# an address, approves the sign-in on the development backend's simulated Google page, as a user
# in a browser would.
BROWSER = """#!%(python)s
import json, sys, urllib.parse, urllib.request
with open(%(record)r, "a") as f:
    f.write(json.dumps(sys.argv[1:]) + "\\n")
if %(email)r is None:
    sys.exit(0)
state = urllib.parse.parse_qs(urllib.parse.urlsplit(sys.argv[-1]).query).get("state", [""])[0]
query = urllib.parse.urlencode({"state": state, "email": %(email)r})
try:
    urllib.request.urlopen(%(base)r + "/dev/google/approve?" + query, timeout=30).read()
except Exception as error:  # a refusal answers 403; the backend's console tells the test
    print(error, file=sys.stderr)
"""


class SIGNIN_STEPS:
    """What a user does to sign in, against the development backend; mixed into the test cases."""

    def setUp(self):
        if not has_dev_backend():
            self.skipTest("needs a development build (API_BASE_URL on http://127.0.0.1) and its development backend")
        self.folder = tempfile.mkdtemp(prefix="sonvella_signin_e2e_")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.home = os.path.join(self.folder, "home")
        os.makedirs(self.home)
        self.app = None
        invites = os.path.join(self.folder, "invites")
        with open(invites, "w") as f:
            f.write("# invited testers\n%s\n" % INVITED)
        self.backend_args = ["--invite-file", invites]
        self.start_backend(self.backend_args)

    def start_backend(self, args):
        """The development backend where the program looks for it: on API_BASE_URL's port."""
        self.backend = DEV_BACKEND_T(self.folder, args)
        self.addCleanup(self.backend.close)

    def tearDown(self):
        if self.app is not None:
            self.app.close()

    # --- steps ----------------------------------------------------------------------------------
    def start_app(self, env=None, args=()):
        self.app = SONVELLA_APP_T(PROGRAM, home=self.home, env=env, args=args).start()
        self.app.wait_for_log("[boot] file logger -> ")
        return self.app

    def click(self, point, log_text):
        self.app.click_design(*point)
        return self.app.wait_for_log(log_text)

    def type_into(self, field, point, text):
        """Clicks a text input and types; returns once the program has taken every character."""
        changes = "[control] text_input: %s (" % field
        before = sum(changes in l for l in self.app.log_lines())
        self.app.click_design(*point)
        self.app.type_text(text)
        wait_for(lambda: sum(changes in l for l in self.app.log_lines()) - before == len(text),
                 what="%d changes of the %s input" % (len(text), field))

    def go_to_sign_in(self):
        """From the welcome screen through the agreements to the e-mail sign-in."""
        self.app.wait_for_log(NO_SESSION)
        self.click(GET_STARTED, STATE + "ONBOARDING_AGREEMENTS")
        self.click(ACCEPT_PRIVACY, "[control] toggle: accept_privacy (")
        self.click(ACCEPT_TERMS, "[control] toggle: accept_terms (")
        self.click(CONTINUE, STATE + "ONBOARDING_SIGN_IN_EMAIL")

    def send_code(self, email):
        self.type_into("email", EMAIL_FIELD, email)
        self.click(SEND_CODE, "[VIEW_SM] send_code -> request_code for " + email)

    def wait_for_colour(self, point, colour):
        shot = os.path.join(self.folder, "window.png")
        seen = []

        def shows():
            seen.append(self.app.design_pixel(capture_painted(self.app, shot), *point))
            return near(seen[-1], colour)
        try:
            wait_for(shows, what="%s at %s" % (colour, point))
        except TimeoutError:
            self.fail("the window never showed %s at %s; last seen %s" % (colour, point, seen[-1:]))

    def code_sent(self, nth=1):
        """The code the backend issued for the invited address the nth time."""
        pattern = r"request-code: sign-in code for %s: (\d{6})$" % re.escape(INVITED)
        return wait_for(lambda: (lambda found: found[nth - 1] if len(found) >= nth else None)(
            [m.group(1) for m in (re.search(pattern, l) for l in self.backend.text().splitlines()) if m]),
            what="code %d for %s" % (nth, INVITED))

    def replace_code(self, code):
        """Empties the code field and types `code` into it."""
        changes = "[control] text_input: code ("
        before = sum(changes in l for l in self.app.log_lines())
        self.app.click_design(*CODE_FIELD)
        self.app.press_keys("ctrl+a", "BackSpace")
        wait_for(lambda: sum(changes in l for l in self.app.log_lines()) > before, what="the code field emptied")
        self.type_into("code", CODE_FIELD, code)

    def count(self, text):
        return sum(text in l for l in self.app.log_lines())

    def dismiss_alert(self, title):
        """Waits for the program's alert of that title and presses its one button, which JUCE
        centres with its bottom at 95 % of the alert's height."""
        alert = wait_for(lambda: self.app.window_titled(title), what="the %s alert" % title)
        _, _, width, height = wait_for(lambda: self.app._read_geometry(alert), what="the alert's geometry")
        run("xdotool", "mousemove", "--window", alert, str(width // 2), str(int(height * 0.95) - 10))
        run("xdotool", "click", "--window", alert, "1")
        wait_for(lambda: self.app.window_titled(title) is None, what="the %s alert to close" % title)

    def stored_session(self):
        with open(session_path(self.home), encoding="utf-8") as f:
            return json.load(f)

    def signed_in_lines(self):
        return [l for l in self.app.log_lines() if "] signed in as " in l]

    def sign_in_by_email(self):
        """From a first start to the main view with the code the backend issued; returns the token."""
        app = self.start_app()
        self.go_to_sign_in()
        self.send_code(INVITED)
        app.wait_for_log("[auth] challenge_token issued; advancing to SIGN_IN_CODE")
        app.wait_for_log(STATE + "ONBOARDING_SIGN_IN_CODE")
        code = self.backend.wait_for_match(r"request-code: sign-in code for %s: (\d{6})$" % re.escape(INVITED)).group(1)

        self.type_into("code", CODE_FIELD, code)
        self.click(VERIFY, "[auth] signed in as %s role=tester -> MAIN_VIEW" % INVITED)
        app.wait_for_log(STATE + "MAIN_VIEW")
        return self.backend.wait_for_match(r"verify-code: %s signed in, token (\S+)$" % re.escape(INVITED)).group(1)

    def restart_resuming(self, token):
        """Quits the program and starts it again with the same HOME: it opens signed in, and the
        backend accepts the stored token."""
        self.assertEqual(self.app.stop(), 0)
        first_run = len(self.app.log_lines())
        app = self.start_app()
        app.wait_for_log("[mvp_view] resuming signed-in session for " + INVITED, after=first_run)
        self.backend.wait_for_match(r"GET /launch/verify-token\?token=%s -> 200$" % re.escape(token))
        self.wait_for_colour(PLAY, BLUE)
        second_run = app.log_lines()[first_run:]
        self.assertFalse([l for l in second_run if NO_SESSION in l or "stored token rejected" in l], second_run)
        self.assertEqual(self.stored_session()["access_token"], token)
        return app

    def start_google_sign_in(self, email):
        """Clicks "Sign in with Google" with a stand-in browser first on PATH that approves `email`
        (None: approves nothing); returns the file in which the browser records its arguments."""
        bin_dir = os.path.join(self.folder, "bin")
        os.makedirs(bin_dir, exist_ok=True)
        record = os.path.join(self.folder, "browser_calls")
        browser = os.path.join(bin_dir, "xdg-open")
        base = "http://127.0.0.1:%d" % API_BASE_URL.port
        with open(browser, "w") as f:
            f.write(BROWSER % {"python": sys.executable, "record": record, "email": email, "base": base})
        os.chmod(browser, os.stat(browser).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)

        self.start_app(env={"PATH": bin_dir + os.pathsep + os.environ.get("PATH", "")})
        self.go_to_sign_in()
        self.click(GOOGLE, "[VIEW_SM] google_signin -> requesting auth URL (poll mode)")
        self.app.wait_for_log("[auth] opening Google OAuth URL in default browser")
        return record

    def browser_calls(self, record):
        with open(record, encoding="utf-8") as f:
            return [json.loads(line) for line in f]


class SIGNIN_TEST(SIGNIN_STEPS, unittest.TestCase):
    def test_email_sign_in_with_the_code_from_the_backend_survives_a_restart(self):
        token = self.sign_in_by_email()
        self.wait_for_colour(PLAY, BLUE)
        session = self.stored_session()
        self.assertEqual((session["access_token"], session["user_email"], session["user_role"]),
                         (token, INVITED, "tester"))

        # The next start with the same HOME opens signed in, and the backend accepts the token.
        app = self.restart_resuming(token)
        self.assertEqual(app.stop(), 0)

    def test_a_code_that_signs_nobody_in_leads_back_to_the_code_screen_and_says_why(self):
        """Verify shows the main view at once. A wrong code, a challenge the backend no longer knows
        (as when it has expired: here the backend was restarted) and a backend that cannot be
        reached each bring the user back to the code screen with an alert that says why, and
        nothing is stored; a new code from "Resend code" then signs in."""
        app = self.start_app()
        self.go_to_sign_in()
        self.send_code(INVITED)
        app.wait_for_log("[auth] challenge_token issued; advancing to SIGN_IN_CODE")
        code = self.code_sent()

        def restart_backend():
            self.backend.close()
            self.start_backend(self.backend_args)

        # (what happens to the backend first, the code typed, the reply's line, the alert).
        cases = ((None, "%06d" % ((int(code) + 1) % 1000000), "[auth] verify_code failed: invalid_code", "Code not accepted"),
                 (restart_backend, code, "[auth] verify_code failed: invalid_challenge", "Code not accepted"),
                 (lambda: self.backend.close(), code, "[auth] verify_code failed: network_error", "Sign in unavailable"))
        for n, (before, typed, reply_line, title) in enumerate(cases, 1):
            with self.subTest(reply_line=reply_line):
                if before is not None:
                    before()
                if n == 1 or typed != cases[n - 2][1]:
                    self.replace_code(typed)
                app.click_design(*VERIFY)
                app.wait_for_log(reply_line)
                # The main view showed at once (a reply quicker than the view's timer leaves no
                # line of it); the reply brings back the code screen.
                wait_for(lambda: self.count("[VIEW_SM] verify_code not accepted -> SIGN_IN_CODE") == n,
                         what="the code screen again")
                self.assertEqual(self.count("[VIEW_SM] verify_code -> POST /verify-code"), n)
                self.dismiss_alert(title)
                self.assertEqual(self.signed_in_lines(), [])
                self.assertFalse(os.path.exists(session_path(self.home)))

        # The user asks for a new code and signs in with it.
        restart_backend()
        self.click(RESEND, "[auth] resend ok")
        self.replace_code(self.code_sent())
        self.click(VERIFY, "[auth] signed in as %s role=tester -> MAIN_VIEW" % INVITED)
        self.assertEqual(self.stored_session()["user_email"], INVITED)
        self.assertEqual(app.stop(), 0)

    def test_an_address_off_the_invite_list_lands_on_not_invited(self):
        app = self.start_app()
        self.go_to_sign_in()
        self.send_code(NOT_INVITED)
        app.wait_for_log("[auth] %s not invited -> NOT_INVITED" % NOT_INVITED)
        app.wait_for_log(STATE + "ONBOARDING_NOT_INVITED")
        self.backend.wait_for_match(r"request-code: %s is not on the invite list$" % re.escape(NOT_INVITED))
        self.backend.wait_for_match(r"POST /launch/auth/request-code -> 403$")

        self.assertNotIn("sign-in code for", self.backend.text())
        self.assertEqual(self.signed_in_lines(), [])
        self.assertFalse(os.path.exists(session_path(self.home)))
        self.assertEqual(app.stop(), 0)

    def assert_one_authorize_page(self, record):
        calls = wait_for(lambda: os.path.exists(record) and self.browser_calls(record), what="the browser's call")
        self.assertEqual(len(calls), 1, calls)
        self.assertEqual(len(calls[0]), 1, calls)
        url = urllib.parse.urlsplit(calls[0][0])
        self.assertEqual((url.scheme, url.netloc, url.path),
                         ("http", "127.0.0.1:%d" % API_BASE_URL.port, "/dev/google/authorize"))
        state = urllib.parse.parse_qs(url.query)["state"]
        self.backend.wait_for_match(r"google/url: pending sign-in %s;" % re.escape(state[0]))
        return state[0]

    def test_google_sign_in_through_the_browser_signs_in_and_stores_the_session(self):
        record = self.start_google_sign_in(INVITED)
        self.app.wait_for_log("[oauth] signed in as %s (role=tester)" % INVITED)
        self.app.wait_for_log(STATE + "MAIN_VIEW")
        state = self.assert_one_authorize_page(record)
        self.backend.wait_for_match(r"google: sign-in %s approved for %s" % (re.escape(state), re.escape(INVITED)))
        token = self.backend.wait_for_match(r"google/poll: %s signed in, token (\S+)$" % re.escape(INVITED)).group(1)
        self.wait_for_colour(PLAY, BLUE)

        session = self.stored_session()
        self.assertEqual((session["access_token"], session["user_email"]), (token, INVITED))
        self.assertEqual(len(self.signed_in_lines()), 1)
        self.assertEqual(self.app.stop(), 0)

    def test_google_sign_in_of_an_address_off_the_invite_list_stores_nothing(self):
        record = self.start_google_sign_in(NOT_INVITED)
        state = self.assert_one_authorize_page(record)
        self.backend.wait_for_match(r"google: %s is not on the invite list; sign-in %s refused"
                                    % (re.escape(NOT_INVITED), re.escape(state)))
        self.backend.wait_for_match(r"GET /launch/auth/google/poll\?state=%s -> 403$" % re.escape(state))
        self.app.wait_for_log("[oauth] poll failed")

        self.assertEqual(self.signed_in_lines(), [])
        self.assertFalse(os.path.exists(session_path(self.home)))
        self.assertNotIn(STATE + "MAIN_VIEW", "\n".join(self.app.log_lines()))
        self.assertEqual(self.app.stop(), 0)

    def approved_link(self, state):
        """Approves the sign-in of `state` for the invited address, as the user would in the
        browser, and returns the sonvella:// link that the backend's page offers."""
        query = urllib.parse.urlencode({"state": state, "email": INVITED})
        page = urllib.request.urlopen(API_BASE + "/dev/google/approve?" + query, timeout=30).read().decode()
        return html.unescape(re.search(r'href="(sonvella://auth/google\?[^"]+)"', page).group(1))

    def test_a_sign_in_started_here_is_finished_by_its_link_in_a_new_process(self):
        record = self.start_google_sign_in(None)
        state = self.assert_one_authorize_page(record)
        # The user quits before approving, then approves and clicks the page's link: the system
        # starts the program with it.
        self.assertEqual(self.app.stop(), 0)
        link = self.approved_link(state)
        code = urllib.parse.parse_qs(urllib.parse.urlsplit(link).query)["code"][0]

        first_run = len(self.app.log_lines())
        app = self.start_app(args=[link])
        redacted = link.replace("code=" + urllib.parse.quote(code, safe=""), "code=REDACTED")
        app.wait_for_log("[url_scheme] startup URL from argv: " + redacted, after=first_run)
        app.wait_for_log("[oauth-cb] signed in as %s (role=tester)" % INVITED, after=first_run)
        app.wait_for_log(STATE + "MAIN_VIEW", after=first_run)
        self.wait_for_colour(PLAY, BLUE)
        token = self.backend.wait_for_match(r"google/verify: %s signed in, token (\S+)" % re.escape(INVITED)).group(1)
        self.assertEqual(self.stored_session()["access_token"], token)
        self.assertFalse([l for l in app.log_lines() if code in l], "the code must never be logged")

        # The program registered itself for such links: a hidden entry that starts this program.
        entry_path = os.path.join(self.home, ".local", "share", "applications", "sonvella-url-handler.desktop")
        with open(entry_path, encoding="utf-8") as f:
            entry = f.read()
        self.assertIn("MimeType=x-scheme-handler/sonvella;", entry)
        exec_line = next(l for l in entry.splitlines() if l.startswith("Exec="))
        self.assertEqual(shlex.split(exec_line[len("Exec="):]), [os.path.realpath(PROGRAM), "%u"])
        with open(os.path.join(self.home, ".config", "mimeapps.list"), encoding="utf-8") as f:
            self.assertIn("x-scheme-handler/sonvella=sonvella-url-handler.desktop", f.read())
        self.assertEqual(app.stop(), 0)

    def test_a_link_from_a_sign_in_started_elsewhere_is_refused(self):
        # Somebody else's sign-in, approved for their own account, sent as a link.
        request = urllib.request.Request(API_BASE + "/launch/auth/google/url", data=b"{}",
                                         headers={"Content-Type": "application/json"})
        state = json.load(urllib.request.urlopen(request, timeout=30))["state"]
        link = self.approved_link(state)

        app = self.start_app(args=[link])
        app.wait_for_log("[oauth-cb] sign-in not started by this program; ignoring: ")
        app.wait_for_log(NO_SESSION)
        self.assertEqual(app.stop(), 0)
        self.assertNotIn("google/verify", self.backend.text())
        self.assertEqual(self.signed_in_lines(), [])
        self.assertFalse(os.path.exists(session_path(self.home)))


if __name__ == "__main__":
    unittest.main()
