"""Screen readers and a host: jalv.gtk3, whose GTK window is on the AT-SPI 2 accessibility bus, with
the plug-in's editor in it. Inside a host the program's screen-reader bridge does not start (only
the stand-alone program starts it): the host serves its own tree, a pyatspi client finds it whole and
Orca reads the host's window, while no tree of the plug-in's appears beside it. The checks
(jalv_accessibility_session.py) run under dbus-run-session, in a private session bus with
at-spi2-core's accessibility bus, with the system's Python that has pyatspi."""
import os
import shutil
import subprocess
import tempfile
import unittest

from plugin_hosts import skip_without

SYSTEM_PYTHON = "/usr/bin/python3"


class JALV_ACCESSIBILITY_TEST(unittest.TestCase):
    def test_in_a_private_session_bus(self):
        skip_without(self, "jalv.gtk3", "dbus-run-session", "orca", package="jalv, dbus, orca", display=True)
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
        if "SKIPPED:" in result.stdout:
            print("SKIPPED: the host could not run in the private session (above)", flush=True)
            return
        self.assertEqual(result.returncode, 0, "the accessibility checks in jalv.gtk3 failed (output above)")


if __name__ == "__main__":
    unittest.main()
