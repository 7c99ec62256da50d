"""Signing in with the keyboard alone on the real program, against the development backend:
Tab, Space and Return through the onboarding screens, typing into the fields; the focused
control shows the focus ring once a key has been used, and no sooner."""
import os
import re
import shutil
import tempfile
import unittest

from sonvella_driver import DEV_BACKEND_T, SONVELLA_APP_T, capture_painted, has_dev_backend, near, wait_for

PROGRAM = os.environ["SONVELLA_APP"]
INVITED = "ann@example.com"

NO_SESSION = "[mvp_view] no session \u2014 starting at ONBOARDING_WELCOME"
STATE = "[mvp_view] active state -> "
ACCENT = (68, 136, 255)
# Points on the focus ring's line, 3 units left of a control: the welcome screen's "Get Started"
# (220 x 56 at 530, 420) and the main view's first control, "Mixer" (80 x 40 at 1180, 20).
GET_STARTED_RING = (527, 448)
MIXER_RING = (1177, 40)


class KEYBOARD_TEST(unittest.TestCase):
    def setUp(self):
        if not has_dev_backend():
            self.skipTest("needs a development build (API_BASE_URL on http://127.0.0.1) and its development backend")
        self.folder = tempfile.mkdtemp(prefix="sonvella_keyboard_e2e_")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        invites = os.path.join(self.folder, "invites")
        with open(invites, "w") as f:
            f.write("%s\n" % INVITED)
        self.backend = DEV_BACKEND_T(self.folder, ["--invite-file", invites])
        self.addCleanup(self.backend.close)
        self.app = SONVELLA_APP_T(PROGRAM, home=os.path.join(self.folder, "home"))
        self.addCleanup(self.app.close)

    def keys(self, *keys, until):
        """Presses keys and waits for the log line they lead to."""
        self.app.press_keys(*keys)
        return self.app.wait_for_log(until)

    def type_into(self, field, text):
        """Types into the focused field; returns once the program has taken every character."""
        changes = "[control] text_input: %s (" % field
        before = sum(changes in l for l in self.app.log_lines())
        self.app.type_text(text)
        wait_for(lambda: sum(changes in l for l in self.app.log_lines()) - before == len(text),
                 what="%d changes of the %s input" % (len(text), field))

    def wait_for_ring(self, point, name):
        """Waits until the window shows the focus ring at a point given in design units."""
        shot = os.path.join(self.folder, name + ".png")
        seen = []

        def ring_shown():
            seen.append(self.app.design_pixel(capture_painted(self.app, shot), *point))
            return near(seen[-1], ACCENT, 12)
        try:
            wait_for(ring_shown, what="the focus ring at %s" % (point,))
        except TimeoutError:
            self.fail("no focus ring at %s; last seen %s" % (point, seen[-1:]))

    def ring_shown(self, point, name):
        shot = os.path.join(self.folder, name + ".png")
        return near(self.app.design_pixel(capture_painted(self.app, shot), *point), ACCENT, 12)

    def test_email_sign_in_with_the_keyboard_alone(self):
        app = self.app.start()
        app.wait_for_log(NO_SESSION)
        app.focus_window()

        # Once the window has the focus, the welcome screen's only control takes it over, without
        # a ring: nobody has used the keyboard yet. A Tab keeps the focus there and shows the ring.
        self.assertFalse(self.ring_shown(GET_STARTED_RING, "welcome_at_start"))
        # A Tab that arrives before the window has taken the focus goes nowhere; with one control
        # on the screen, a further Tab keeps the focus where it is.
        for _ in range(3):
            self.app.press_keys("Tab")
            try:
                wait_for(lambda: self.ring_shown(GET_STARTED_RING, "welcome"), deadline=5, what="the ring")
                break
            except TimeoutError:
                pass
        self.wait_for_ring(GET_STARTED_RING, "welcome")
        self.keys("Return", until=STATE + "ONBOARDING_AGREEMENTS")
        self.keys("space", until="[control] toggle: accept_privacy (trigger=accept_privacy_toggle_click, event=state_changed)")
        self.keys("Tab", "Tab", "space", until="[control] toggle: accept_terms (trigger=accept_terms_toggle_click, event=state_changed)")
        self.keys("Tab", "Tab", "Return", until=STATE + "ONBOARDING_SIGN_IN_EMAIL")

        # The e-mail field has the focus as the screen appears.
        self.type_into("email", INVITED)
        self.keys("Tab", "Return", until="[VIEW_SM] send_code -> request_code for " + INVITED)
        app.wait_for_log(STATE + "ONBOARDING_SIGN_IN_CODE")
        code = self.backend.wait_for_match(r"request-code: sign-in code for %s: (\d{6})$" % re.escape(INVITED)).group(1)

        self.type_into("code", code)
        self.keys("Tab", "Return", until="[auth] signed in as %s role=tester -> MAIN_VIEW" % INVITED)
        app.wait_for_log(STATE + "MAIN_VIEW")

        # Every step was a key: the mouse's click trace never appears, the buttons' own does.
        lines = app.log_lines()
        self.assertFalse([l for l in lines if l.startswith("[click-trace] mouseUp")], lines)
        self.assertEqual(sum(l.startswith("[click-trace] on_click_button ") for l in lines), 4, lines)

        # The main view's first control took the focus.
        self.wait_for_ring(MIXER_RING, "main")
        self.assertEqual(app.stop(), 0)


if __name__ == "__main__":
    unittest.main()
