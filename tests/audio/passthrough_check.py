"""The real program on a real JACK server: what the tests' JACK client plays into it comes back
sample for sample, a whole number of periods later, with the input live as the program starts;
and nothing inside its processBlock allocates or takes a lock. The check, whichever server runs
it (test_jack_passthrough.py: jackd; test_pipewire_passthrough.py: PipeWire through pw-jack).

The server runs at 48 kHz with 64-frame periods. The wrapper's stored audio settings name the test
client as the JACK device, so the program connects its ports to it when it opens the device; the
stored "mute audio input" setting is on (or absent, which means on), and the program switches it off
by itself. The program's connections to the client are the only ones in the server's graph."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from jack_session import (PROBE_T, assert_periods_came_back, parse_fields, read_watch_report,  # noqa: E402
                          symbol_ranges, watch_env, write_jack_settings)
from sonvella_driver import SONVELLA_APP_T, wait_for  # noqa: E402

PROGRAM = os.environ["SONVELLA_APP"]
PROBE = os.environ["SONVELLA_JACK_PROBE"]
WATCH = os.environ["SONVELLA_AUDIO_WATCH"]

# (what the wrapper opens, its input channels as stored, what comes back on each channel, the
# stored input muting: None means never stored)
LAYOUTS = (
    ("stereo in, stereo out", "11", ("signal", "signal"), True),
    ("mono in, stereo out", "1", ("signal", "silent"), None),
)

# Cycles the server runs late (skipping a client, or repeating a period) are the dropout
# benchmark's business, not this test's: on this shared machine a run under parallel builds sees
# from none to several dozen of its 750 periods disturbed. What must hold whatever the load: every
# period that comes back is a whole copy of one that was sent (or silence where silence is due),
# most of them at the one fixed lag, and each disturbed cycle costs the signal no more than the
# period it should have carried and one more.

# Where no allocation or lock may happen, and, as the control, the wrapper's caller of
# processBlock, which takes its locks on the same thread at every period.
TRAPPED = ("sonvella::PLUGIN_PROCESSOR_T::processBlock(", "sonvella::APP_CONTEXT_T::process_block(")
CONTROL = ("juce::AudioProcessorPlayer::audioDeviceIOCallbackWithContext(",)


class PASSTHROUGH_CHECK_T:
    """The check, mixed into a unittest.TestCase whose `make_server(folder)` returns the server
    (JACK_SERVER_T or one used the same way) and whose `drops_periods` says whether the server
    plays silence for a cycle it runs late without a client (PipeWire does; jackd repeats or skips
    a period instead)."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="sonvella_jack_")
        cls.server = cls.make_server(cls.folder.name)
        if cls.server.unavailable:
            print("SKIPPED: the server cannot run here: " + cls.server.unavailable, flush=True)
            raise unittest.SkipTest(cls.server.unavailable)

    @classmethod
    def tearDownClass(cls):
        cls.server.close()
        cls.folder.cleanup()

    def run_layout(self, index, inputs, expected, mute_input):
        home = os.path.join(self.folder.name, "home%d" % index)
        probe_name = "sonvella_probe%d" % index
        report = os.path.join(self.folder.name, "watch%d" % index)
        write_jack_settings(home, "Sonvella", probe_name, inputs=inputs, mute_input=mute_input)

        probe = PROBE_T(PROBE, self.server, "check", probe_name, ",".join(expected))
        self.addCleanup(probe.close)
        env = dict(self.server.env, **watch_env(WATCH, report, symbol_ranges(PROGRAM, *TRAPPED),
                                                symbol_ranges(PROGRAM, *CONTROL)))
        command = self.server.wrap([PROGRAM])
        app = SONVELLA_APP_T(command[0], args=command[1:], home=home, env=env)
        self.addCleanup(app.close)
        app.start()

        # The program's ports, connected to the probe's as the stored channels say.
        wanted = {"%s:out_%d" % (probe_name, c + 1): "Sonvella:in_%d" % (c + 1) for c in range(len(inputs))}
        wanted.update({"Sonvella:out_%d" % (c + 1): "%s:in_%d" % (probe_name, c + 1) for c in range(2)})
        wait_for(lambda: all(target in self.server.connections().get(source, ())
                             for source, target in wanted.items()),
                 what="the program's JACK ports connected to the probe")
        ports = self.server.connections()
        self.assertTrue({"Sonvella:in_1", "Sonvella:in_2", "Sonvella:out_1", "Sonvella:out_2"} <= set(ports))
        # No one else's connection: to the PipeWire's null device, one would loop the program's
        # output into its input.
        self.assertEqual({frozenset((port, other)) for port, others in ports.items() for other in others},
                         {frozenset(pair) for pair in wanted.items()}, ports)

        probe.send("play")
        results = [parse_fields(probe.read_line(lambda l, c=c: l.startswith("channel %d " % c),
                                                "what came back on channel %d (is the input muted?)" % c))
                   for c in range(2)]
        probe.read_line(lambda l: l == "done", "the probe's last line")
        self.assertEqual(app.stop(), 0)
        return results, read_watch_report(report, app.process.pid)

    def test_the_signal_comes_back_sample_exact_and_process_block_neither_allocates_nor_locks(self):
        for index, (layout, inputs, expected, mute_input) in enumerate(LAYOUTS):
            with self.subTest(layout=layout):
                channels, watch = self.run_layout(index, inputs, expected, mute_input)

                assert_periods_came_back(self, channels, expected, self.drops_periods)

                # The watch saw the audio thread: the program's callback ran, and the locks its
                # caller of processBlock takes at every period were caught; none inside processBlock.
                self.assertTrue(watch["armed"], watch)
                # One second of signal is 750 periods; a late wake-up may skip a few.
                self.assertGreater(watch["callbacks"], 700, watch)
                self.assertGreater(watch["control"]["pthread_mutex_lock"], 1000, watch)
                self.assertEqual(watch["trapped"], {name: 0 for name in watch["trapped"]}, watch)

