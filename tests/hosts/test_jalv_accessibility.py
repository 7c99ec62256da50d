"""Screen readers and the plug-in's editor in a host: in jalv.gtk3, moving the keyboard focus into
the editor makes Orca speak the focused control, and a pyatspi client reads and drives the editor's
controls as in the stand-alone program; two editors in one process of the tests' own host are two
windows, each with its own controls. The program's screen-reader bridge runs in the host's process
as an application of its own on the accessibility bus. The checks (jalv_accessibility_session.py)
run under dbus-run-session, in a private session bus with at-spi2-core's accessibility bus, with the
system's Python that has pyatspi."""
import os
import subprocess
import tempfile
import unittest

from plugin_hosts import skip_without

SYSTEM_PYTHON = "/usr/bin/python3"


class JALV_ACCESSIBILITY_TEST(unittest.TestCase):
    def test_in_a_private_session_bus(self):
        skip_without(self, "dbus-run-session", "orca", "xdotool", package="dbus, orca, xdotool", display=True)
        with tempfile.TemporaryDirectory(prefix="sonvella_jalv_a11y_home_") as home:
            env = dict(os.environ)
            for name in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "GTK_MODULES", "NO_AT_BRIDGE"):
                env.pop(name, None)
            # The session's services (the accessibility bus launcher, Orca) keep their settings in
            # memory and their files in a home of their own.
            env.update(HOME=home, GSETTINGS_BACKEND="memory", XDG_RUNTIME_DIR=home,
                       XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_DATA_HOME=os.path.join(home, ".local", "share"))
            result = subprocess.run(["dbus-run-session", "--", SYSTEM_PYTHON, "-m", "unittest", "-v",
                                     "jalv_accessibility_session"], env=env, cwd=os.path.dirname(os.path.abspath(__file__)),
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=540)
        print(result.stdout)
        self.assertEqual(result.returncode, 0, "the accessibility checks in the hosts failed (output above)")


if __name__ == "__main__":
    unittest.main()
