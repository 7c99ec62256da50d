"""The first screen of the real program from the stored session, with the development backend
checking the stored token."""
import json
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from sonvella_driver import (DEV_BACKEND_T, SONVELLA_APP_T, capture_painted, has_dev_backend, near,
                             session_path, store_session, wait_for)

PROGRAM = os.environ["SONVELLA_APP"]

BLUE = (68, 136, 255)          # the welcome screen's "Get Started" button, the main view's play button
CANVAS = (26, 26, 46)          # the design's background
GET_STARTED = (550, 447)       # design units
PLAY = (78, 631)

NO_SESSION = "[mvp_view] no session \u2014 starting at ONBOARDING_WELCOME"
RESUMING = "[mvp_view] resuming signed-in session for ann@example.com"
REJECTED = "[mvp_view] stored token rejected \u2014 clearing"
NOT_CHECKED = "[mvp_view] stored token not checked: "


class SESSION_TEST(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="sonvella_session_e2e_")
        self.home = os.path.join(self.folder, "home")
        os.makedirs(self.home)
        self.app = None
        self.backend = None

    def tearDown(self):
        if self.app is not None:
            self.app.close()
        if self.backend is not None:
            self.backend.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def start_app(self):
        self.app = SONVELLA_APP_T(PROGRAM, home=self.home).start()
        self.app.wait_for_log("[boot] file logger -> ")
        return self.app

    def wait_for_colour(self, point, colour):
        shot = os.path.join(self.folder, "window.png")
        wait_for(lambda: near(self.app.design_pixel(capture_painted(self.app, shot), *point), colour),
                 what="%s at %s" % (colour, point))

    def start_backend(self, *args):
        if not has_dev_backend():
            self.skipTest("needs a development build (API_BASE_URL on http://127.0.0.1) and its development backend")
        self.backend = DEV_BACKEND_T(self.folder, args)
        return self.backend

    def test_a_fresh_home_opens_on_the_welcome_screen(self):
        app = self.start_app()
        app.wait_for_log(NO_SESSION)
        self.wait_for_colour(GET_STARTED, BLUE)
        self.wait_for_colour(PLAY, CANVAS)
        self.assertFalse(any(RESUMING[:30] in l for l in app.log_lines()))
        self.assertFalse(os.path.exists(session_path(self.home)))
        self.assertEqual(app.stop(), 0)

    def test_a_stored_session_opens_on_the_main_view_and_the_backend_accepts_its_token(self):
        # A token the backend issued before it restarted, kept in its token store.
        store_file = os.path.join(self.folder, "tokens")
        with open(store_file, "w") as f:
            f.write("dev_e2e_token ann@example.com tester %d\n" % (time.time() + 3600))
        backend = self.start_backend("--invite", "ann@example.com", "--token-store", store_file)
        store_session(self.home, "dev_e2e_token")

        app = self.start_app()
        app.wait_for_log(RESUMING)
        backend.wait_for_line("verify-token: token ok for ann@example.com")
        backend.wait_for_line("GET /launch/verify-token?token=dev_e2e_token -> 200")
        self.wait_for_colour(PLAY, BLUE)
        self.wait_for_colour(GET_STARTED, CANVAS)

        self.assertEqual(app.stop(), 0)
        self.assertFalse(any(REJECTED in l for l in app.log_lines()))
        self.assertTrue(os.path.exists(session_path(self.home)))

    def test_a_token_the_backend_refuses_clears_the_session_but_not_the_main_view(self):
        backend = self.start_backend("--invite", "ann@example.com")
        store_session(self.home, "dev_unknown_token")

        app = self.start_app()
        app.wait_for_log(RESUMING)
        backend.wait_for_line("GET /launch/verify-token?token=dev_unknown_token -> 401")
        app.wait_for_log(REJECTED)
        wait_for(lambda: not os.path.exists(session_path(self.home)), what="the session file to go")
        self.wait_for_colour(PLAY, BLUE)
        self.assertEqual(app.stop(), 0)

        # The next start opens on the welcome screen.
        self.app = SONVELLA_APP_T(PROGRAM, home=self.home).start()
        wait_for(lambda: sum(NO_SESSION in l for l in self.app.log_lines()) == 1,
                 what="the second start's welcome screen")
        self.wait_for_colour(GET_STARTED, BLUE)
        self.assertEqual(self.app.stop(), 0)

    def test_a_token_that_cannot_be_checked_keeps_the_session_for_the_next_start(self):
        # Offline (no backend listening) and a backend in trouble: the session stays, one line
        # says why, and the next start resumes it and checks it again.
        if not has_dev_backend():
            self.skipTest("needs a development build (API_BASE_URL on http://127.0.0.1) and its development backend")
        for what, fail, why in (("stopped", None, "the backend could not be reached"),
                                ("500", "/launch/verify-token=500", "the backend answered HTTP 500")):
            with self.subTest(what):
                store_session(self.home, "dev_e2e_token")
                if fail is not None:
                    self.start_backend("--invite", "ann@example.com", "--fail", fail)
                for _ in range(2):
                    self.app = SONVELLA_APP_T(PROGRAM, home=self.home)
                    after = len(self.app.log_lines())
                    self.app.start()
                    self.app.wait_for_log(RESUMING, after=after)
                    self.assertIn(why, self.app.wait_for_log(NOT_CHECKED, after=after))
                    self.wait_for_colour(PLAY, BLUE)
                    self.assertFalse(any(REJECTED in l for l in self.app.log_lines()))
                    self.assertEqual(self.app.stop(), 0)
                    self.assertTrue(os.path.exists(session_path(self.home)))
                if self.backend is not None:
                    self.backend.close()
                    self.backend = None

    def test_the_token_moves_into_the_keyring_and_the_next_start_checks_it_from_there(self):
        # gnome-keyring-daemon, unlocked, on a session bus of the test's own that starts nothing
        # on demand.
        store_file = os.path.join(self.folder, "tokens")
        with open(store_file, "w") as f:
            f.write("dev_e2e_token ann@example.com tester %d\n" % (time.time() + 3600))
        backend = self.start_backend("--invite", "ann@example.com", "--token-store", store_file)
        bus = os.path.join(self.folder, "bus")
        with open(os.path.join(self.folder, "bus.conf"), "w") as f:
            f.write('<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"\n'
                    ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">\n'
                    '<busconfig><type>session</type><listen>unix:path=%s</listen><policy context="default">'
                    '<allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/>'
                    '</policy></busconfig>\n' % bus)
        daemons = [subprocess.Popen(["dbus-daemon", "--nofork", "--config-file=" + os.path.join(self.folder, "bus.conf")])]
        try:
            address = "unix:path=" + bus
            wait_for(lambda: os.path.exists(bus), what="the session bus")
            keyring_home = os.path.join(self.folder, "keyring-home")
            os.makedirs(keyring_home, mode=0o700)
            keyring_env = dict(os.environ, HOME=keyring_home, XDG_RUNTIME_DIR=keyring_home,
                               DBUS_SESSION_BUS_ADDRESS=address)
            daemons.append(subprocess.Popen(["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
                                            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, env=keyring_env))
            daemons[-1].stdin.write(b"test-password")
            daemons[-1].stdin.close()
            lookup = ["secret-tool", "lookup", "application", "sonvella", "account", "ann@example.com"]
            wait_for(lambda: "boolean true" in subprocess.run(
                ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                 "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"],
                env=keyring_env, capture_output=True, text=True).stdout, what="gnome-keyring-daemon on the bus")

            # A session stored in the file, as an earlier version left it: the first start moves
            # its token into the keyring.
            store_session(self.home, "dev_e2e_token")
            self.app = SONVELLA_APP_T(PROGRAM, home=self.home, env={"DBUS_SESSION_BUS_ADDRESS": address}).start()
            self.app.wait_for_log("[auth] access token moved into the keyring; the session file keeps the rest")
            backend.wait_for_line("GET /launch/verify-token?token=dev_e2e_token -> 200")
            self.assertEqual(self.app.stop(), 0)
            with open(session_path(self.home)) as f:
                stored = json.load(f)
            self.assertEqual((stored["access_token"], stored["access_token_in"], stored["user_email"]),
                             ("", "keyring", "ann@example.com"))
            self.assertEqual(subprocess.run(lookup, env=keyring_env, capture_output=True, text=True).stdout,
                             "dev_e2e_token")

            # The next start reads the token from the keyring and has it checked.
            after = len(self.app.log_lines())
            self.app = SONVELLA_APP_T(PROGRAM, home=self.home, env={"DBUS_SESSION_BUS_ADDRESS": address})
            self.app.start()
            self.app.wait_for_log(RESUMING, after=after)
            wait_for(lambda: backend.text().count("GET /launch/verify-token?token=dev_e2e_token -> 200") == 2,
                     what="the second start's token check")
            self.wait_for_colour(PLAY, BLUE)
            self.assertFalse(any(NOT_CHECKED in l or REJECTED in l for l in self.app.log_lines()))
            self.assertEqual(self.app.stop(), 0)
        finally:
            for daemon in reversed(daemons):
                daemon.kill()
                daemon.wait()


if __name__ == "__main__":
    unittest.main()
