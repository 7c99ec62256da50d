"""The real program against a development backend told to fail: a code request answered with a
server error, a Google sign-in whose start is answered with one, and a poll answered with a body
that is not JSON. Each failure shows as the program's own log line (and, for the start of a Google
sign-in, its alert), and the program stays usable."""
import os
import shutil
import stat
import sys
import tempfile
import unittest

from sonvella_driver import DEV_BACKEND_T, SONVELLA_APP_T, has_dev_backend, run, wait_for
from test_signin import (ACCEPT_PRIVACY, ACCEPT_TERMS, BROWSER, CODE_FIELD, CONTINUE, EMAIL_FIELD, GET_STARTED,
                         GOOGLE, INVITED, NO_SESSION, SEND_CODE, STATE, VERIFY)

PROGRAM = os.environ["SONVELLA_APP"]


class BACKEND_FAILURES_TEST(unittest.TestCase):
    def setUp(self):
        if not has_dev_backend():
            self.skipTest("needs a development build (API_BASE_URL on http://127.0.0.1) and its development backend")
        self.folder = tempfile.mkdtemp(prefix="sonvella_failures_e2e_")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.home = os.path.join(self.folder, "home")
        os.makedirs(self.home)

    def start(self, *failures):
        """The backend with the chosen failures, and the program on its e-mail sign-in screen, with a
        stand-in browser that only records what it is asked to open."""
        args = ["--invite", INVITED]
        for failure in failures:
            args += ["--fail", failure]
        self.backend = DEV_BACKEND_T(self.folder, args)
        self.addCleanup(self.backend.close)
        self.backend.wait_for_line("chosen failures: ")

        bin_dir = os.path.join(self.folder, "bin")
        os.makedirs(bin_dir)
        browser = os.path.join(bin_dir, "xdg-open")
        with open(browser, "w") as f:
            f.write(BROWSER % {"python": sys.executable, "record": os.path.join(self.folder, "browser_calls"),
                               "email": None, "base": ""})
        os.chmod(browser, os.stat(browser).st_mode | stat.S_IXUSR)

        self.app = SONVELLA_APP_T(PROGRAM, home=self.home,
                                  env={"PATH": bin_dir + os.pathsep + os.environ.get("PATH", "")}).start()
        self.addCleanup(self.app.close)
        self.app.wait_for_log(NO_SESSION)
        for point, line in ((GET_STARTED, STATE + "ONBOARDING_AGREEMENTS"), (ACCEPT_PRIVACY, "[control] toggle: accept_privacy ("),
                            (ACCEPT_TERMS, "[control] toggle: accept_terms ("), (CONTINUE, STATE + "ONBOARDING_SIGN_IN_EMAIL")):
            self.app.click_design(*point)
            self.app.wait_for_log(line)
        return self.app

    def count(self, text):
        return sum(text in l for l in self.app.log_lines())

    def type_into(self, field, point, text):
        changes = "[control] text_input: %s (" % field
        before = self.count(changes)
        self.app.click_design(*point)
        self.app.type_text(text)
        wait_for(lambda: self.count(changes) - before == len(text), what="the typed " + field)

    def click_until(self, point, text, times):
        """Clicks and waits until `text` has been logged `times` times."""
        self.app.click_design(*point)
        wait_for(lambda: self.count(text) == times, what="%r %d times" % (text, times))

    def test_a_code_request_answered_with_a_server_error_is_logged_and_the_next_one_goes_through(self):
        app = self.start("/launch/auth/request-code=503*1")
        self.type_into("email", EMAIL_FIELD, INVITED)
        # The code screen shows at once; the failed reply leaves it there without a challenge.
        self.click_until(SEND_CODE, STATE + "ONBOARDING_SIGN_IN_CODE", 1)
        app.wait_for_log("[auth] request_code failed: http_503 (http 503)")
        self.backend.wait_for_line("fail: POST /launch/auth/request-code answers 503 as chosen")
        self.assertEqual(self.count("[auth] challenge_token issued"), 0)

        # A code typed there is refused for the missing challenge, back to the address ...
        self.type_into("code", CODE_FIELD, "123456")
        self.click_until(VERIFY, STATE + "ONBOARDING_SIGN_IN_EMAIL", 2)
        app.wait_for_log("[VIEW_SM] verify_code blocked")
        # ... where the next request goes through.
        self.click_until(SEND_CODE, "[auth] challenge_token issued; advancing to SIGN_IN_CODE", 1)
        self.backend.wait_for_match(r"request-code: sign-in code for %s: \d{6}$" % INVITED)
        self.assertEqual(app.stop(), 0)

    def test_a_google_start_answered_with_a_server_error_shows_sign_in_unavailable(self):
        app = self.start("/launch/auth/google/url=503")
        app.click_design(*GOOGLE)
        app.wait_for_log("[auth] google_url failed: http_503")
        wait_for(lambda: run("xdotool", "search", "--onlyvisible", "--pid", str(app.process.pid),
                             "--name", "^Sign in unavailable$").stdout.strip(), what="the Sign in unavailable alert")
        self.assertEqual(self.count("[auth] opening Google OAuth URL in default browser"), 0)
        self.assertEqual(app.stop(), 0)

    def test_a_poll_answered_without_json_ends_the_google_sign_in(self):
        app = self.start("/launch/auth/google/poll=not-json")
        app.click_design(*GOOGLE)
        app.wait_for_log("[auth] opening Google OAuth URL in default browser")
        app.wait_for_log("[oauth] poll body missing token")
        self.backend.wait_for_line("fail: GET /launch/auth/google/poll answers 200 with a body that is not JSON, as chosen")
        self.assertEqual(self.count(STATE + "MAIN_VIEW"), 0)
        self.assertEqual(app.stop(), 0)


if __name__ == "__main__":
    unittest.main()
