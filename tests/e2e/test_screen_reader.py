"""Screen readers on Linux: the real program on the AT-SPI 2 accessibility bus, read and driven by a
pyatspi client and heard by Orca. The checks (screen_reader_session.py) run under dbus-run-session,
in a private session bus with at-spi2-core's accessibility bus, with the system's Python that has
pyatspi."""
import os
import subprocess
import tempfile
import unittest

from sonvella_driver import has_dev_backend

SYSTEM_PYTHON = "/usr/bin/python3"


class SCREEN_READER_TEST(unittest.TestCase):
    def test_in_a_private_session_bus(self):
        if not has_dev_backend():
            self.skipTest("needs a development build (API_BASE_URL on http://127.0.0.1) and its development backend")
        with tempfile.TemporaryDirectory(prefix="sonvella_a11y_home_") as home:
            env = dict(os.environ)
            for name in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "GTK_MODULES", "NO_AT_BRIDGE"):
                env.pop(name, None)
            # The session's services (the accessibility bus launcher, Orca) keep their settings in
            # memory and their files in a home of their own.
            env.update(HOME=home, GSETTINGS_BACKEND="memory", XDG_RUNTIME_DIR=home,
                       XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_DATA_HOME=os.path.join(home, ".local", "share"))
            result = subprocess.run(["dbus-run-session", "--", SYSTEM_PYTHON, "-m", "unittest", "-v", "screen_reader_session"], env=env, cwd=os.path.dirname(os.path.abspath(__file__)),
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=540)
        print(result.stdout)
        self.assertEqual(result.returncode, 0, "the screen-reader checks failed (output above)")


if __name__ == "__main__":
    unittest.main()
