"""The Debian package installed on this machine with apt, used as a user would, and removed again.

Installing changes the machine, so this runs only as root (CI runs on a throw-away machine) and
never where a sonvella package is installed already. The program runs in the X display of the
test command, with a private HOME; it is started by name from PATH and by xdg-open, once through
the package's desktop entry and once through the per-user entry the program writes at start."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest
import urllib.parse

from package_support import APP_ID, DEB, SCHEME_MIME_TYPE, exec_arguments, read_desktop_entry

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from sonvella_driver import SONVELLA_APP_T, wait_for  # noqa: E402

INSTALLED_PROGRAM = "/usr/bin/sonvella"
SYSTEM_ENTRY = "/usr/share/applications/%s.desktop" % APP_ID
USER_ENTRY = "sonvella-url-handler.desktop"
SYSTEM_PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
LINK = "sonvella://auth/google?code=c0de&state=" + "5" * 32
LOGGED_LINK = "[url_scheme] startup URL from argv: " + LINK.replace("code=c0de", "code=REDACTED")
# Variables that would make xdg-open hand over to a desktop's own opener instead of its generic one.
DESKTOP_VARIABLES = ("XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                     "KDE_SESSION_VERSION", "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "BROWSER",
                     "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS", "XDG_MENU_PREFIX")


def run(*command, env=None, timeout=600):
    return subprocess.run(command, capture_output=True, text=True, check=False, timeout=timeout, env=env)


def package_installed():
    return run("dpkg-query", "-W", "-f=${Status}", "sonvella").stdout.endswith(" installed")


def user_environment(home):
    env = {k: v for k, v in os.environ.items() if k not in DESKTOP_VARIABLES}
    env.update(HOME=home, PATH=SYSTEM_PATH)
    return env


def installed_program_processes():
    """{pid: session id} of every running process of the installed program."""
    found = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.readlink("/proc/%s/exe" % pid) == INSTALLED_PROGRAM:
                found[int(pid)] = os.getsid(int(pid))
        except OSError:
            pass
    return found


class USER_HOME_T:
    """A private HOME, and what the program leaves in it."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="sonvella_installed_")
        self.env = user_environment(self.folder)

    def log_lines(self):
        try:
            with open(os.path.join(self.folder, ".config", "Sonvella", "sonvella.log"), encoding="utf-8") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def default_handler(self):
        return run("xdg-mime", "query", "default", SCHEME_MIME_TYPE, env=self.env).stdout.strip()

    def user_entry(self):
        return read_desktop_entry(os.path.join(self.folder, ".local", "share", "applications", USER_ENTRY))

    def open_link(self, test):
        """xdg-open with LINK: the installed program must start with it and log it; then it is closed."""
        first_line = len(self.log_lines())
        opener = subprocess.Popen(["xdg-open", LINK], env=self.env, start_new_session=True,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            # The generic xdg-open runs the program itself and waits for it, so the program is in
            # the opener's session.
            program = wait_for(lambda: next((pid for pid, sid in installed_program_processes().items()
                                             if sid == opener.pid), None)
                               or (opener.poll() is not None and test.fail("xdg-open ended: %s" % opener.stderr.read())),
                               what="the installed program started by xdg-open")
            wait_for(lambda: LOGGED_LINK in self.log_lines()[first_line:], what="the link in the program's log")
            os.kill(program, signal.SIGINT)
            test.assertEqual(opener.wait(timeout=60), 0)
        finally:
            if opener.poll() is None:
                os.killpg(opener.pid, signal.SIGKILL)
                opener.wait()
            opener.stderr.close()

    def close(self):
        shutil.rmtree(self.folder, ignore_errors=True)


class INSTALLED_PACKAGE_TEST(unittest.TestCase):
    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("installing a package needs root")
        if package_installed():
            self.skipTest("a sonvella package is installed on this machine already; it is left alone")
        self.homes = []

    def tearDown(self):
        for home in self.homes:
            home.close()
        if package_installed():
            run("dpkg", "--purge", "sonvella")

    def new_home(self):
        home = USER_HOME_T()
        self.homes.append(home)
        return home

    def test_installed_it_runs_from_the_menu_and_links_and_removing_it_leaves_nothing(self):
        installed = run("apt-get", "install", "-y", "-q", "--no-install-recommends", os.path.abspath(DEB),
                        env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        self.assertEqual(installed.returncode, 0, installed.stdout + installed.stderr)
        files = [f for f in run("dpkg-query", "-L", "sonvella").stdout.splitlines() if os.path.isfile(f)]
        self.assertIn(INSTALLED_PROGRAM, files)
        self.assertEqual(shutil.which("sonvella", path=SYSTEM_PATH), INSTALLED_PROGRAM)
        # LV2 hosts find the plug-in where they look by default.
        listed = run("lv2ls", env={k: v for k, v in os.environ.items() if k != "LV2_PATH"})
        self.assertIn("https://sonvella.app/plugins/sonvella", listed.stdout.split())

        # A user who never ran it: links go to the package's entry, and xdg-open starts the program.
        newcomer = self.new_home()
        self.assertEqual(newcomer.default_handler(), os.path.basename(SYSTEM_ENTRY))
        newcomer.open_link(self)

        # Started by name from PATH, it opens its window, whose X class is the one the entry names.
        user = self.new_home()
        app = SONVELLA_APP_T("sonvella", home=user.folder, env=user.env)
        try:
            app.start()
            app.wait_for_log("[boot] file logger -> ")
            window_class = run("xprop", "-id", app.window, "WM_CLASS").stdout
            self.assertEqual(window_class.strip(), 'WM_CLASS(STRING) = "Sonvella", "Sonvella"')
            self.assertIn('"%s"' % read_desktop_entry(SYSTEM_ENTRY)["StartupWMClass"], window_class)
            self.assertEqual(app.stop(), 0)
        finally:
            app.close()

        # It registered itself for links with the installed path, and links now take that way.
        self.assertEqual(exec_arguments(user.user_entry()), [INSTALLED_PROGRAM, "%u"])
        self.assertEqual(user.default_handler(), USER_ENTRY)
        user.open_link(self)

        removed = run("apt-get", "remove", "-y", "-q", "sonvella", env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        self.assertEqual(removed.returncode, 0, removed.stdout + removed.stderr)
        self.assertFalse(package_installed())
        self.assertEqual([f for f in files if os.path.lexists(f)], [])
        self.assertFalse(os.path.exists("/usr/share/doc/sonvella"))
        # The desktop's handler cache forgot it too.
        self.assertEqual(self.new_home().default_handler(), "")


if __name__ == "__main__":
    unittest.main()
