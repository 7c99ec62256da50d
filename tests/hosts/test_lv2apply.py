"""The LV2 plug-in in lilv's lv2apply, which runs an LV2 plug-in over a sound file offline, one
frame at a time, with none of the optional features a full host offers: the tests' known signal
comes out identical sample by sample, in stereo and in mono (which lv2apply feeds to both inputs),
at two sample rates, and with the host's bypass (the plug-in's "enabled" port off). Nothing is left
in the home folder."""
import os
import subprocess
import unittest

from plugin_hosts import HOST_HOME_T, LV2_URI, SIGNAL_FRAMES, compare_signal, skip_without, write_signal

# (what is sent, rate, lv2apply's extra arguments, what comes out on each output channel)
CASES = (
    ("stereo", 2, 48000, (), ("left", "right")),
    ("stereo", 2, 96000, (), ("left", "right")),
    ("mono", 1, 48000, (), ("left", "left")),
    ("mono", 1, 44100, (), ("left", "left")),
    ("stereo bypassed", 2, 44100, ("-c", "enabled", "0"), ("left", "right")),
)


class LV2APPLY_TEST(unittest.TestCase):
    def setUp(self):
        skip_without(self, "lv2apply", package="lilv-utils")
        self.home = HOST_HOME_T()
        self.addCleanup(self.home.close)

    def test_the_signal_comes_out_sample_exact_in_mono_and_stereo_at_two_rates(self):
        for name, channels, rate, arguments, expected in CASES:
            with self.subTest(signal=name, rate=rate):
                sent = os.path.join(self.home.folder, "sent_%d_%d.wav" % (channels, rate))
                received = os.path.join(self.home.folder, "received_%d_%d.wav" % (channels, rate))
                write_signal(sent, rate, channels)

                result = subprocess.run(["lv2apply", *arguments, "-i", sent, "-o", received, LV2_URI],
                                        env=self.home.env, cwd=self.home.folder, capture_output=True, text=True,
                                        timeout=300)
                self.assertEqual(result.returncode, 0, result.stderr)

                back = compare_signal(received, *expected)
                self.assertEqual((back["rate"], back["channels"], back["frames"]), (rate, 2, SIGNAL_FRAMES), back)
                for channel in back["channel"]:
                    self.assertEqual((channel["lag"], channel["exact"], channel["wrong"]), (0, SIGNAL_FRAMES, 0), back)

        self.assertEqual(self.home.program_files(), [])


if __name__ == "__main__":
    unittest.main()
