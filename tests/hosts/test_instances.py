"""Many instances of each plug-in in one host process: the tests' own host (SonvellaInstanceHost,
on the framework's VST3PluginFormat and LV2PluginFormat) makes sixteen instances of the VST3 and of
the LV2 plug-in, each prepared and run, and opens two editors side by side; each editor shows its
own instance's screen (a click in one moves that one only), and everything is removed again; the
plug-ins offer the host no parameter but the bypass. An editor the host tells a scale (as it does for
a screen's density) takes it. Then instances are made and removed a hundred times, each
with its editor opened and closed, and the process's resident memory (VmRSS, read from /proc by the
host itself) must end within 5 % of where it started. The memory and time figures are printed. Hosted, the plug-ins write no file.

The host's window is the display's: skipped, saying why, without an X display or without xdotool
and ImageMagick."""
import os
import tempfile
import unittest

from plugin_hosts import HOST_HOME_T, skip_without
from instance_host import INSTANCE_HOST_T, bundle_path, figures
from design_points import GET_STARTED
from sonvella_driver import run, wait_for

HOST = os.environ["SONVELLA_INSTANCE_HOST"]
SCREENSHOTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "screenshots")
FORMATS = ("VST3", "LV2")
INSTANCES = 16
EDITORS = 2
# Two editors side by side on the test command's 1920 x 1080 screen, in the design's proportions.
EDITOR_SIZE = (896, 504)
CYCLES = 100
# The bound on the process's resident memory after the cycles, over where it started.
MEMORY_BOUND = 1.05
STATE = "[mvp_view] active state -> "


def shown_state(shot, editor, folder):
    """The onboarding screen an editor shows, of the first two: the program's own painting of each,
    scaled to the editor's size, against the editor's part of the screenshot; None when neither is
    close."""
    x, y, width, height = (int(editor[k]) for k in ("x", "y", "width", "height"))
    crop = os.path.join(folder, "editor_%d_%d.png" % (x, y))
    run("convert", shot, "-crop", "%dx%d+%d+%d" % (width, height, x, y), "+repage", crop)
    shares = {}
    for state in ("ONBOARDING_WELCOME", "ONBOARDING_AGREEMENTS"):
        reference = os.path.join(folder, "%s_%dx%d.png" % (state, width, height))
        if not os.path.exists(reference):
            run("convert", os.path.join(SCREENSHOTS, state + ".png"), "-resize", "%dx%d!" % (width, height), reference)
        result = run("compare", "-metric", "AE", "-fuzz", "8%", crop, reference, "null:")
        shares[state] = float(result.stderr.split()[0]) / (width * height)
    best = min(shares, key=shares.get)
    # Scaled by the view and by ImageMagick, text and edges differ a little; the other screen
    # differs in whole panels.
    return best if shares[best] < 0.05 and all(share > 2 * shares[best] for share in shares.values() if share != shares[best]) else None


class INSTANCES_TEST(unittest.TestCase):
    def setUp(self):
        skip_without(self, "xdotool", "import", "compare", package="xdotool, imagemagick", display=True)
        self.home = HOST_HOME_T()
        self.addCleanup(self.home.close)

    def start_host(self, plugin_format, *command):
        host = INSTANCE_HOST_T(HOST, plugin_format, bundle_path(plugin_format), command, self.home.env,
                               os.path.join(self.home.folder, "host_%s.log" % plugin_format))
        self.addCleanup(host.close)
        return host

    def screenshot(self, folder):
        shot = os.path.join(folder, "screen.png")
        result = run("import", "-silent", "-window", "root", shot)
        self.assertEqual(result.returncode, 0, result.stderr)
        return shot

    def click(self, editor, point):
        """A real click (XTest) on a design point of an editor that shows the design unscaled in
        proportion (the editors are 16:9)."""
        scale = editor["width"] / 1280.0
        run("xdotool", "mousemove", str(int(editor["x"] + point[0] * scale)), str(int(editor["y"] + point[1] * scale)))
        run("xdotool", "click", "1")

    def test_sixteen_instances_in_one_process_with_two_editors_each_showing_its_own_state(self):
        for plugin_format in FORMATS:
            with self.subTest(plugin=plugin_format), tempfile.TemporaryDirectory(prefix="sonvella_shots_") as folder:
                host = self.start_host(plugin_format, "instances", INSTANCES, EDITORS, "%dx%d" % EDITOR_SIZE)
                made = figures(host.read_until("ready"))
                self.assertEqual(len(made["instance"]), INSTANCES, made)
                # The program takes MIDI without acting on it: no parameters of its own (hosts make a
                # control of each), none standing in for MIDI controllers; only the wrappers' bypass.
                self.assertEqual(made["first"]["parameters"], 1, made["first"])
                editors = made["editor"]
                self.assertEqual([(e["width"], e["height"]) for e in editors], [EDITOR_SIZE] * EDITORS, editors)

                def states():
                    shot = self.screenshot(folder)
                    return [shown_state(shot, editor, folder) for editor in editors]

                wait_for(lambda: states() == ["ONBOARDING_WELCOME"] * 2, what="both editors on the welcome screen")
                # Each editor moves its own instance only.
                self.click(editors[0], GET_STARTED)
                wait_for(lambda: states() == ["ONBOARDING_AGREEMENTS", "ONBOARDING_WELCOME"],
                         what="the first editor alone on the agreements screen")
                self.click(editors[1], GET_STARTED)
                wait_for(lambda: states() == ["ONBOARDING_AGREEMENTS"] * 2, what="the second editor following")
                moves = [line for line in host.log_lines() if line.startswith(STATE)]
                self.assertEqual(moves, [STATE + "ONBOARDING_AGREEMENTS"] * 2, host.log_lines())

                removed = figures(host.quit())["removed"]
                self.assertEqual(host.process.wait(timeout=60), 0, host.errors())
                start, last = made["start"], made["instance"][-1]
                print("%s: %d instances, per instance %.0f kB resident, %.0f kB heap, %.2f ms (median); "
                      "editors %s; all removed: %d kB resident, %d kB heap (start %d kB, %d kB)" % (
                          plugin_format, INSTANCES, (last["rss"] - start["rss"]) / INSTANCES,
                          (last["heap"] - start["heap"]) / INSTANCES,
                          sorted(i["ms"] for i in made["instance"])[INSTANCES // 2],
                          ", ".join("%.0f ms, %.0f kB heap idle" % (e["ms"], e["heap"] - p["heap"])
                                    for e, p in zip(editors, [last] + editors)),
                          removed["rss"], removed["heap"], start["rss"], start["heap"]), flush=True)
        self.assertEqual(self.home.program_files(), [])

    def test_an_editor_takes_the_scale_the_host_sends(self):
        # The test display asks for no scale: an editor 1.25 times the design's size, showing the
        # design, follows the host's.
        for plugin_format in FORMATS:
            with self.subTest(plugin=plugin_format), tempfile.TemporaryDirectory(prefix="sonvella_shots_") as folder:
                host = self.start_host(plugin_format, "instances", 1, 1, "scale=1.25")
                editors = figures(host.read_until("ready"))["editor"]
                self.assertEqual([(e["width"], e["height"]) for e in editors], [(1600, 900)], editors)
                wait_for(lambda: shown_state(self.screenshot(folder), editors[0], folder) == "ONBOARDING_WELCOME",
                         what="the editor showing the welcome screen at 1600 x 900")
                host.quit()
                self.assertEqual(host.process.wait(timeout=60), 0, host.errors())

    def test_a_hundred_instances_made_and_removed_give_their_memory_back(self):
        for plugin_format in FORMATS:
            with self.subTest(plugin=plugin_format):
                host = self.start_host(plugin_format, "cycles", CYCLES, 1)
                result = figures(host.read_until("done", deadline=600))
                self.assertEqual(host.process.wait(timeout=60), 0, host.errors())
                start, cycles = result["start"], result["cycle"]
                self.assertEqual(len(cycles), CYCLES, result)
                print("%s: resident memory at the start %d kB, after %s cycles %s kB (heap %d kB, then %s kB)" % (
                    plugin_format, start["rss"], "/".join(str(n) for n in (1, 10, 50, 100)),
                    "/".join("%d" % cycles[n - 1]["rss"] for n in (1, 10, 50, 100)), start["heap"],
                    "/".join("%d" % cycles[n - 1]["heap"] for n in (1, 10, 50, 100))), flush=True)
                self.assertLessEqual(cycles[-1]["rss"], start["rss"] * MEMORY_BOUND, cycles)
        self.assertEqual(self.home.program_files(), [])


if __name__ == "__main__":
    unittest.main()
