"""Hostile input reaching the real program: a backend reply shaped to exhaust the JSON reader's
stack, update feeds shaped to exhaust the XML reader's stack or to hang it, and a backend that never
answers. The program refuses each one, stays usable and quits promptly."""
import http.server
import os
import threading
import unittest
import urllib.parse

from design_points import ACCEPT_PRIVACY, ACCEPT_TERMS, CONTINUE, GET_STARTED, GOOGLE
from sonvella_driver import HELP_MENU_X, SONVELLA_APP_T, wait_for

PROGRAM = os.environ["SONVELLA_APP"]
API_BASE_URL = urllib.parse.urlsplit(os.environ.get("SONVELLA_API_BASE_URL", ""))
WEBSITE_URL = urllib.parse.urlsplit(os.environ.get("SONVELLA_WEBSITE_URL", ""))

# "Check for Updates..." is the Help menu's first item.
CHECK_FOR_UPDATES = 1

STATE = "[mvp_view] active state -> "

# A reply whose "[-" made the framework's reader take the quote for part of a number and then
# recurse once per "[" (it killed the program when it came from google/url).
CRASHING_REPLY = b'[-",' + b"[" * 100000
# A feed whose "<?>" made the old nesting guard skip what followed, then one element per level.
CRASHING_FEED = b"<?><!--?>" + b"<a>" * 30000
# Plainly too deep, and a feed the framework's XML reader looped on for ever.
DEEP_FEED = b"<rss><channel>" + b"<a>" * 30000
LOOPING_FEED = b"<rss><?a?>x</rss>"


class STAND_IN_SERVER_T:
    """An HTTP server on a loopback port that answers each path with the bytes set for it (404 for
    any other), or holds the request unanswered until the server closes, and counts the requests
    per path."""

    def __init__(self, port):
        self.replies = {}
        self.counts = {}
        self.held = set()
        self.closing = threading.Event()
        self.lock = threading.Lock()
        owner = self

        class HANDLER_T(http.server.BaseHTTPRequestHandler):
            def answer(self):
                length = int(self.headers.get("Content-Length") or 0)
                if length:
                    self.rfile.read(length)
                path = urllib.parse.urlsplit(self.path).path
                with owner.lock:
                    owner.counts[path] = owner.counts.get(path, 0) + 1
                    status, body = owner.replies.get(path, (404, b""))
                    hold = path in owner.held
                if hold:
                    owner.closing.wait()
                    return
                self.send_response(status)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(body)

            do_GET = answer
            do_POST = answer

            def log_message(self, *args):
                pass

        def bound():
            try:
                return http.server.ThreadingHTTPServer(("127.0.0.1", port), HANDLER_T)
            except OSError:
                return None  # the port may still be held by a server that is shutting down
        self.server = wait_for(bound, what="a free port %d" % port)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def serve(self, path, body, status=200):
        with self.lock:
            self.replies[path] = (status, body)

    def hold(self, path):
        with self.lock:
            self.held.add(path)

    def count(self, path):
        with self.lock:
            return self.counts.get(path, 0)

    def close(self):
        self.closing.set()
        self.server.shutdown()
        self.server.server_close()


def is_loopback_http(url):
    return url.scheme == "http" and url.hostname == "127.0.0.1" and url.port is not None


class HOSTILE_INPUT_TEST(unittest.TestCase):
    def setUp(self):
        if not (is_loopback_http(API_BASE_URL) and is_loopback_http(WEBSITE_URL)):
            self.skipTest("needs a development build (API_BASE_URL and WEBSITE_URL on http://127.0.0.1)")
        self.backend = STAND_IN_SERVER_T(API_BASE_URL.port)
        self.addCleanup(self.backend.close)
        self.website = STAND_IN_SERVER_T(WEBSITE_URL.port)
        self.addCleanup(self.website.close)
        self.app = SONVELLA_APP_T(PROGRAM)
        self.addCleanup(self.app.close)
        self.app.start()
        self.app.wait_for_log("[boot] file logger -> ")

    def assert_alive(self):
        self.assertIsNone(self.app.process.poll(), "the program has exited")

    def click(self, point, log_text):
        self.app.click_design(*point)
        return self.app.wait_for_log(log_text)

    def check_for_updates(self):
        """Chooses Help > "Check for Updates..." and waits until the check has started."""
        started = "[updates] checking "
        before_checks = self.count_lines(started)
        return self.app.choose_from_menu(HELP_MENU_X, CHECK_FOR_UPDATES, lambda: self.count_lines(started) > before_checks,
                                         "the update check")

    def count_lines(self, text):
        return sum(text in line for line in self.app.log_lines())

    def open_sign_in(self):
        self.app.wait_for_log("[mvp_view] no session")
        self.click(GET_STARTED, STATE + "ONBOARDING_AGREEMENTS")
        self.click(ACCEPT_PRIVACY, "[control] toggle: accept_privacy (")
        self.click(ACCEPT_TERMS, "[control] toggle: accept_terms (")
        self.click(CONTINUE, STATE + "ONBOARDING_SIGN_IN_EMAIL")

    def test_a_crash_shaped_reply_is_refused_and_the_button_works_again(self):
        self.backend.serve("/launch/auth/google/url", CRASHING_REPLY)
        self.open_sign_in()

        # The reply arrives whole, counts as no JSON and ends the sign-in.
        self.click(GOOGLE, "[auth] google_url response missing auth_url or state")
        self.app.wait_for_log("[auth] POST %s://%s/launch/auth/google/url -> HTTP 200 body=%dB"
                              % (API_BASE_URL.scheme, API_BASE_URL.netloc, len(CRASHING_REPLY)))
        self.assert_alive()

        # The program is still there and the button starts a new sign-in.
        self.app.click_design(*GOOGLE)
        wait_for(lambda: self.backend.count("/launch/auth/google/url") == 2, what="a second google/url request")
        wait_for(lambda: self.count_lines("[auth] google_url response missing auth_url or state") == 2,
                 what="the second reply refused")
        self.assert_alive()
        self.assertEqual(self.app.stop(), 0)

    def test_crash_and_hang_shaped_feeds_are_refused_and_quitting_is_prompt(self):
        for feed, detail in ((CRASHING_FEED, "feed is not well-formed XML"),
                             (DEEP_FEED, "feed nested deeper than 64 levels"),
                             (LOOPING_FEED, "feed has no <channel>")):
            with self.subTest(detail=detail):
                self.website.serve("/appcast.xml", feed)
                failed = "[updates] check failed ("
                before = self.count_lines(failed)
                self.check_for_updates()
                wait_for(lambda: self.count_lines(failed) > before, what="the check's failure")
                self.assertIn(detail, [l for l in self.app.log_lines() if l.startswith(failed)][-1])
                # The library's window tells the user.
                wait_for(lambda: "Sonvella Update" in self.app.windows().values(), what="the update window")
                self.assert_alive()

        # Each check fetched the feed once (on a busy display the menu may have been opened again,
        # starting a further check).
        self.assertEqual(self.website.count("/appcast.xml"), self.count_lines("[updates] checking "))
        self.assertEqual(self.app.stop(), 0)

    def test_quitting_with_a_request_the_backend_never_answers_waits_only_briefly(self):
        self.backend.hold("/launch/auth/google/url")
        self.open_sign_in()
        self.app.click_design(*GOOGLE)
        wait_for(lambda: self.backend.count("/launch/auth/google/url") == 1, what="the google/url request")

        # The request would run to its 30 s deadline; quitting waits 2 s for it, says so and exits.
        self.assertEqual(self.app.stop(deadline=20), 0)
        self.assertEqual(self.count_lines("[shutdown] 1 background thread(s) still running after 2000 ms are left to end "
                                          "with the program"), 1)


if __name__ == "__main__":
    unittest.main()
