"""The LV2 plug-in in jalv, an LV2 host on JACK, on a private JACK server: the numbered-period check
of the stand-alone program's JACK test, run through the host. What the tests' JACK client plays
into jalv's ports comes back sample for sample, a whole number of periods later, with both inputs
connected and with the left one only (the right output then stays silent); and inside the host
process, nothing in the plug-in's processBlock allocates or takes a lock, while the LV2 wrapper's
run (through runPiece, which calls processBlock for each piece of the host's block) takes the
processor's callback lock at every period (the check of the check).

jalv runs without a window here (its console form); jalv.gtk3 and the editor are test_jalv_editor.
The plug-in writes no log file in a host: its lines go to the host's standard error, and nothing of
the program's appears in the home folder."""
import os
import subprocess
import tempfile
import unittest

from plugin_hosts import HOST_HOME_T, LV2_BINARY, LV2_URI, skip_without
from jack_session import (JACK_SERVER_T, PROBE_T, assert_periods_came_back, parse_fields, read_watch_report,
                          symbol_ranges, watch_env)
from sonvella_driver import wait_for

PROBE = os.environ["SONVELLA_JACK_PROBE"]
WATCH = os.environ["SONVELLA_AUDIO_WATCH"]
CLIENT = "sonvella_jalv"

# (the probe's outputs connected to the plug-in's inputs, what comes back on each channel)
LAYOUTS = (
    ("stereo in, stereo out", 2, ("signal", "signal")),
    ("left input only, stereo out", 1, ("signal", "silent")),
)

# In the plug-in: where no allocation or lock may happen, and, as the control, the LV2 wrapper's
# run and runPiece (one piece per block in a host that bounds its blocks, as jalv does), which take
# the processor's callback lock around processBlock at every period.
TRAPPED = ("sonvella::PLUGIN_PROCESSOR_T::processBlock(", "sonvella::APP_CONTEXT_T::process_block(")
CONTROL = ("juce::lv2_client::LV2PluginInstance::run(", "juce::lv2_client::LV2PluginInstance::runPiece(")


class JALV_PASSTHROUGH_TEST(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="sonvella_jalv_")
        cls.server = JACK_SERVER_T(cls.folder.name)
        if cls.server.unavailable:
            print("SKIPPED: no JACK server can run here: " + cls.server.unavailable, flush=True)
            raise unittest.SkipTest(cls.server.unavailable)

    @classmethod
    def tearDownClass(cls):
        cls.server.close()
        cls.folder.cleanup()

    def setUp(self):
        skip_without(self, "jalv", "jack_connect", package="jalv, jackd2")

    def start_jalv(self, home, report):
        module = "/" + os.path.basename(LV2_BINARY)
        env = dict(home.env, **self.server.env,
                   **watch_env(WATCH, report, symbol_ranges(LV2_BINARY, *TRAPPED), symbol_ranges(LV2_BINARY, *CONTROL)),
                   SONVELLA_WATCH_MODULE=module)
        output = open(os.path.join(home.folder, "jalv.log"), "w")
        self.addCleanup(output.close)
        # Its console reads commands from standard input, kept open and empty.
        jalv = subprocess.Popen(["jalv", "-x", "-n", CLIENT, LV2_URI], env=env, cwd=home.folder,
                                stdin=subprocess.PIPE, stdout=output, stderr=subprocess.STDOUT)

        def stop():
            if jalv.poll() is None:
                jalv.kill()
                jalv.wait()
            jalv.stdin.close()
        self.addCleanup(stop)
        wait_for(lambda: jalv.poll() is not None or "%s:audio_out_2" % CLIENT in self.server.connections(),
                 what="jalv's JACK ports")
        self.assertIsNone(jalv.poll(), self.jalv_output(home))
        return jalv

    def jalv_output(self, home):
        with open(os.path.join(home.folder, "jalv.log"), encoding="utf-8", errors="replace") as f:
            return f.read()

    def connect(self, source, target):
        result = subprocess.run(["jack_connect", source, target], env=dict(os.environ, **self.server.env),
                                capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)

    def run_layout(self, index, inputs, expected):
        home = HOST_HOME_T()
        self.addCleanup(home.close)
        report = os.path.join(home.folder, "watch")
        probe_name = "sonvella_probe%d" % index
        probe = PROBE_T(PROBE, self.server, "check", probe_name, ",".join(expected))
        self.addCleanup(probe.close)
        jalv = self.start_jalv(home, report)

        for c in range(2):
            if c < inputs:
                self.connect("%s:out_%d" % (probe_name, c + 1), "%s:audio_in_%d" % (CLIENT, c + 1))
            self.connect("%s:audio_out_%d" % (CLIENT, c + 1), "%s:in_%d" % (probe_name, c + 1))

        probe.send("play")
        results = [parse_fields(probe.read_line(lambda l, c=c: l.startswith("channel %d " % c),
                                                "what came back on channel %d" % c))
                   for c in range(2)]
        probe.read_line(lambda l: l == "done", "the probe's last line")

        # jalv ends on SIGTERM as on Ctrl+C: it closes the plug-in and exits, and the watch reports.
        jalv.terminate()
        self.assertEqual(jalv.wait(timeout=60), 0, self.jalv_output(home))
        return results, read_watch_report(report, jalv.pid), home

    def test_the_signal_comes_back_sample_exact_and_process_block_neither_allocates_nor_locks(self):
        for index, (layout, inputs, expected) in enumerate(LAYOUTS):
            with self.subTest(layout=layout):
                channels, watch, home = self.run_layout(index, inputs, expected)
                print("%s: %r; callbacks %d, locks taken by the wrapper's run %d, calls inside processBlock %r"
                      % (layout, channels, watch["callbacks"], watch["control"]["pthread_mutex_lock"], watch["trapped"]),
                      flush=True)

                # As in the stand-alone test: every period that came back is a whole copy of one that
                # was sent (or silence where silence is due), nearly all at the one lag, and a cycle
                # the loaded machine ran late costs the signal at most two periods.
                assert_periods_came_back(self, channels, expected)

                self.assertTrue(watch["armed"], watch)
                self.assertGreater(watch["callbacks"], 700, watch)
                self.assertGreater(watch["control"]["pthread_mutex_lock"], 700, watch)
                self.assertEqual(watch["trapped"], {name: 0 for name in watch["trapped"]}, watch)

                # Hosted: no log file, no registration, nothing of the program's in the home folder.
                self.assertEqual(home.program_files(), [])
                self.assertNotIn("[boot]", self.jalv_output(home))


if __name__ == "__main__":
    unittest.main()
