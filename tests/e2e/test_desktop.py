"""The program on the desktop: its menu bar (the About box, the audio settings window and the website),
its registration as the handler of its links, starts without HOME or without a usable home folder,
and its files where XDG_CONFIG_HOME says."""
import glob
import grp
import os
import pwd
import shlex
import tempfile
import unittest

from sonvella_driver import (AUDIO_MENU_X, HELP_MENU_X, MENU_BAR_HEIGHT, SONVELLA_APP_T, capture_painted, pixel, run,
                             session_path, store_session, wait_for)

PROGRAM = os.environ["SONVELLA_APP"]
WEBSITE_URL = os.environ.get("SONVELLA_WEBSITE_URL", "https://sonvella.app")

BACKGROUND = (17, 20, 24)  # the window background around the view
CANVAS = (26, 26, 46)      # the design's background


# The stand-in for the desktop's URL opener: records the address it was given.
BROWSER = """#!/bin/sh
printf '%%s\\n' "$1" >> "%(record)s"
"""


class MENU_BAR_TEST(unittest.TestCase):
    def setUp(self):
        self.shots = tempfile.TemporaryDirectory()
        self.opened = os.path.join(self.shots.name, "opened.txt")
        browser = os.path.join(self.shots.name, "xdg-open")
        with open(browser, "w") as f:
            f.write(BROWSER % {"record": self.opened})
        os.chmod(browser, 0o755)
        self.app = SONVELLA_APP_T(PROGRAM, env={"PATH": self.shots.name + os.pathsep + os.environ["PATH"]})
        self.app.start()
        self.app.wait_for_log("[boot] file logger -> ")
        capture_painted(self.app, os.path.join(self.shots.name, "window.png"))

    def tearDown(self):
        self.app.close()
        self.shots.cleanup()

    def test_help_menu_shows_the_about_box(self):
        shot = self.app.screenshot(os.path.join(self.shots.name, "window.png"))
        width = self.app.geometry()[2]
        # The menu bar is drawn above the view: not the window's background colour.
        self.assertNotEqual(pixel(shot, width - 4, MENU_BAR_HEIGHT // 2), BACKGROUND)

        about = self.app.choose_from_menu(HELP_MENU_X, 2, lambda: self.app.window_titled("About Sonvella"),
                                          "the About box")
        about_shot = os.path.join(self.shots.name, "about.png")
        x, y, w, h = self.app._read_geometry(about)
        wait_for(lambda: run("import", "-silent", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                             about_shot).returncode == 0, what="a screenshot of the About box")
        # An alert box of its own colour over the view, with an icon and text on it.
        self.assertNotIn(pixel(about_shot, w - 4, h - 4), (BACKGROUND, CANVAS))
        colours = run("convert", about_shot, "-format", "%k", "info:").stdout.strip()
        self.assertGreater(int(colours or "0"), 8)

    def test_audio_menu_opens_the_settings_window_and_help_visits_the_website(self):
        settings = self.app.choose_from_menu(AUDIO_MENU_X, 1, lambda: self.app.window_titled("Audio Settings"),
                                             "the audio settings window")
        # The device selector's size (without the stand-alone holder it would be a 520 x 120 notice).
        self.assertEqual(self.app._read_geometry(settings)[2:], (560, 520))
        # A window manager keeps the settings window above the program's (it belongs to it): moved
        # aside, as a user would, it leaves the menu bar free.
        run("xdotool", "windowmove", settings, "1300", "500")

        self.app.choose_from_menu(HELP_MENU_X, 3, lambda: os.path.exists(self.opened), "the browser")
        with open(self.opened) as f:
            self.assertEqual(f.read().split(), [WEBSITE_URL])


class URL_SCHEME_REGISTRATION_TEST(unittest.TestCase):
    def test_started_by_name_through_path_the_entry_starts_the_real_program(self):
        """Started as a shell does for a bare name, from a folder every local user may write to: the
        desktop entry names the program that runs, not that folder joined with the name."""
        with tempfile.TemporaryDirectory() as folder:
            shared = os.path.join(folder, "shared")
            os.makedirs(shared)
            os.chmod(shared, 0o1777)
            home = os.path.join(folder, "home")
            os.makedirs(home)
            path = os.path.dirname(os.path.realpath(PROGRAM)) + os.pathsep + os.environ["PATH"]
            app = SONVELLA_APP_T(os.path.basename(PROGRAM), home=home, cwd=shared, env={"PATH": path})
            try:
                app.start()
                app.wait_for_log("[boot] file logger -> ")
                entry_path = os.path.join(home, ".local", "share", "applications", "sonvella-url-handler.desktop")
                entry = wait_for(lambda: os.path.exists(entry_path) and open(entry_path, encoding="utf-8").read(),
                                 what="the desktop entry")
                exec_line = next(line for line in entry.splitlines() if line.startswith("Exec="))
                self.assertEqual(shlex.split(exec_line[len("Exec="):]), [os.path.realpath(PROGRAM), "%u"])
                self.assertEqual(os.listdir(shared), [])
                self.assertEqual(app.stop(), 0)
            finally:
                app.close()


class NO_HOME_TEST(unittest.TestCase):
    def test_without_a_usable_home_the_window_opens_and_nothing_is_written(self):
        """HOME empty, relative, not UTF-8 text, or one the framework would read as another folder
        (with "." or ".." components or doubled slashes): the program runs, says why once on
        standard error and writes nothing, neither under "/" nor in its working folder nor in the
        folder that HOME names to the kernel or to the framework, not even when it quits."""
        root_config_existed = os.path.exists("/.config")
        # (HOME, why it is refused, the folders it names to the kernel and to the framework, made
        # inside the test's folder when HOME is given relative to it here).
        rows = (("", "HOME is empty", ()), ("relative/home", "HOME is relative", ()),
                # A Latin-1 home folder that exists: nothing may be saved in it under another name.
                (b"jos\xe9", "HOME is not UTF-8 text", (b"jos\xe9",)),
                # The framework reads these two as the working folder, and the next one expands
                # "~" with HOME again until the stack overflows.
                ("/./.", "HOME has a . or .. component", ()),
                ("/../~", "HOME has a . or .. component", ()),
                # home/y to the kernel, home/a/y to the framework.
                ("home//a//../y", "HOME has doubled slashes", ("home/y", "home/a/y")))
        for home, reason, named in rows:
            with self.subTest(home=home), tempfile.TemporaryDirectory() as folder:
                working = os.path.join(folder, "working")
                os.makedirs(working)
                base = os.fsencode(folder) if isinstance(home, bytes) else folder
                folders = [os.path.join(base, relative) for relative in named]
                if named:
                    home = os.path.join(base, home)
                for each in folders:
                    os.makedirs(each)
                stderr_path = os.path.join(folder, "stderr.txt")
                app = SONVELLA_APP_T(PROGRAM, cwd=working, env={"HOME": home}, stderr_path=stderr_path)
                try:
                    app.start()
                    capture_painted(app, os.path.join(folder, "window.png"))
                    self.assertEqual(app.stop(), 0)
                finally:
                    app.close()

                with open(stderr_path, encoding="utf-8", errors="replace") as f:
                    lines = [l for l in f.read().splitlines() if l.startswith("[boot] ")]
                self.assertEqual(lines, ["[boot] no usable home folder (%s): " % reason
                                         + "no log file, no stored session, no sonvella:// registration"])
                self.assertEqual(os.listdir(working), [])
                # Nothing beside it either, under a name its bytes were misread as.
                self.assertEqual(sorted(os.listdir(folder)), sorted(["stderr.txt", "window.png", "working"]
                                 + list({os.fsdecode(relative).split("/")[0] for relative in named})))
                # The desktop's libraries may keep their caches in them; the program keeps nothing.
                for each in folders:
                    for ours in (b".config/Sonvella", b".local/share/applications"):
                        self.assertFalse(os.path.exists(os.path.join(os.fsencode(each), ours)), (each, ours))
                self.assertEqual(os.path.exists("/.config"), root_config_existed)

    def test_with_home_unset_the_accounts_home_is_used(self):
        """HOME unset: the program takes the account's home from the password database, as the
        framework and the desktop's libraries do, and keeps its log and registration there. The
        database is a private one (nss_wrapper), so the real account's home stays untouched."""
        library = next((path for path in glob.glob("/usr/lib/*/libnss_wrapper.so") + glob.glob("/usr/lib/libnss_wrapper.so")),
                       None)
        self.assertIsNotNone(library, "libnss-wrapper is missing: run tools/setup.sh")
        with tempfile.TemporaryDirectory() as folder:
            account_home = os.path.join(folder, "account home")
            os.makedirs(account_home)
            account = pwd.getpwuid(os.getuid())
            group = grp.getgrgid(os.getgid())
            passwd_path = os.path.join(folder, "passwd")
            group_path = os.path.join(folder, "group")
            with open(passwd_path, "w") as f:
                f.write("%s:x:%d:%d:%s:%s:/bin/sh\n" % (account.pw_name, os.getuid(), os.getgid(), account.pw_gecos, account_home))
            with open(group_path, "w") as f:
                f.write("%s:x:%d:\n" % (group.gr_name, os.getgid()))
            stderr_path = os.path.join(folder, "stderr.txt")
            app = SONVELLA_APP_T(PROGRAM, home=account_home, cwd=folder, stderr_path=stderr_path,
                                 env={"HOME": None, "LD_PRELOAD": library, "NSS_WRAPPER_PASSWD": passwd_path,
                                      "NSS_WRAPPER_GROUP": group_path})
            try:
                app.start()
                line = app.wait_for_log("[boot] file logger -> ")
                self.assertEqual(line, "[boot] file logger -> " + os.path.join(account_home, ".config", "Sonvella", "sonvella.log"))
                wait_for(lambda: os.path.exists(os.path.join(account_home, ".local", "share", "applications",
                                                             "sonvella-url-handler.desktop")),
                         what="the desktop entry in the account's home")
                self.assertEqual(app.stop(), 0)
            finally:
                app.close()
            with open(stderr_path, encoding="utf-8", errors="replace") as f:
                self.assertNotIn("no usable home folder", f.read())


class XDG_CONFIG_HOME_TEST(unittest.TestCase):
    def test_the_programs_files_follow_xdg_config_home(self):
        """The log, the stored session and the link registration go where XDG_CONFIG_HOME says, as
        the desktop's other programs' settings do; a session an earlier version stored in
        ~/.config still opens the main view, and moves there. A value the framework would read as
        the working folder is ignored, said once, and ~/.config used."""
        with tempfile.TemporaryDirectory() as folder:
            home = os.path.join(folder, "home")
            config = os.path.join(folder, "config")
            working = os.path.join(folder, "working")
            os.makedirs(working)
            store_session(home, "tok-earlier")
            earlier = session_path(home)
            moved = os.path.join(config, "Sonvella", "sonvella_mac_app_auth.json")

            app = SONVELLA_APP_T(PROGRAM, home=home, cwd=working, env={"XDG_CONFIG_HOME": config})
            app.config_home = config
            try:
                app.start()
                app.wait_for_log("[auth] stored session moved from %s to %s" % (earlier, moved))
                app.wait_for_log("[mvp_view] resuming signed-in session for ann@example.com")
                wait_for(lambda: os.path.exists(os.path.join(config, "mimeapps.list")), what="mimeapps.list in XDG_CONFIG_HOME")
                self.assertEqual(app.stop(), 0)
            finally:
                app.close()
            self.assertFalse(os.path.exists(os.path.join(home, ".config", "Sonvella", "sonvella.log")))
            self.assertFalse(os.path.exists(earlier))

            app = SONVELLA_APP_T(PROGRAM, home=home, cwd=working, env={"XDG_CONFIG_HOME": "/../"})
            try:
                app.start()
                app.wait_for_log("[boot] file logger -> " + os.path.join(home, ".config", "Sonvella", "sonvella.log"))
                app.wait_for_log("[boot] XDG_CONFIG_HOME has a . or .. component; ~/.config is used instead")
                wait_for(lambda: os.path.exists(os.path.join(home, ".config", "mimeapps.list")), what="mimeapps.list in ~/.config")
                self.assertEqual(app.stop(), 0)
            finally:
                app.close()
            self.assertEqual(sum("XDG_CONFIG_HOME" in l for l in app.log_lines()), 1)
            self.assertEqual(os.listdir(working), [])


if __name__ == "__main__":
    unittest.main()
