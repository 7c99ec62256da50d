"""Signing in with nginx between the program and the backend, as a deployment puts it: the program
talks to the proxy on API_BASE_URL's port, the proxy to the development backend on a port of its
own. nginx refuses requests that HTTP does not allow (a repeated Content-Length, for one)."""
import os
import re
import unittest

from reverse_proxy import NGINX_T, free_loopback_port
from sonvella_driver import DEV_BACKEND_T
from test_signin import API_BASE_URL, BLUE, INVITED, PLAY, STATE, SIGNIN_STEPS


class REVERSE_PROXY_TEST(SIGNIN_STEPS, unittest.TestCase):
    def start_backend(self, args):
        self.backend = DEV_BACKEND_T(self.folder, args, port=free_loopback_port())
        self.addCleanup(self.backend.close)
        self.proxy = NGINX_T(self.folder, API_BASE_URL.port, self.backend.port)
        self.addCleanup(self.proxy.close)

    def assert_passed_through(self, method, path):
        """nginx answered `method path` with the backend's 200."""
        pattern = re.compile(r'"%s %s[ ?][^"]*" 200 ' % (method, re.escape(path)))
        lines = self.proxy.access_lines()
        self.assertTrue([l for l in lines if pattern.search(l)], "no %s %s answered 200 in:\n%s" % (method, path, "\n".join(lines)))

    def test_email_and_google_sign_in_and_the_resumed_session_pass_through_nginx(self):
        # E-mail, then a restart that resumes the stored session.
        token = self.sign_in_by_email()
        app = self.restart_resuming(token)
        self.assertEqual(app.stop(), 0)

        # Google, from a first start in another HOME.
        self.home = os.path.join(self.folder, "google_home")
        os.makedirs(self.home)
        self.start_google_sign_in(INVITED)
        self.app.wait_for_log("[oauth] signed in as %s (role=tester)" % INVITED)
        self.app.wait_for_log(STATE + "MAIN_VIEW")
        self.wait_for_colour(PLAY, BLUE)
        self.assertEqual(self.app.stop(), 0)

        for method, path in (("POST", "/launch/auth/request-code"), ("POST", "/launch/auth/verify-code"),
                             ("GET", "/launch/verify-token"), ("POST", "/launch/auth/google/url"),
                             ("GET", "/launch/auth/google/poll")):
            self.assert_passed_through(method, path)
        self.assertNotIn(" 400 ", "\n".join(self.proxy.access_lines()))


if __name__ == "__main__":
    unittest.main()
