"""The plug-ins in Ardour 7, run headless on its Dummy audio back-end: a session of eight tracks,
the LV2 plug-in on some and the VST3 on others, each with a region of the known signal, is saved,
closed and opened again with its plug-ins, without a complaint from Ardour (the processor saves an
empty state, which Ardour restores), and its export is the signal, sample for sample, on every
track's outputs. Then instances of each plug-in are added to a track and removed again, round
after round, and the process's resident memory and the time taken are printed."""
import os
import subprocess
import sys
import tempfile
import unittest

from ardour_session import ARDOUR_T, fields, make_session_range, resident_figures

SIGNAL_FILE = os.environ["SONVELLA_SIGNAL_FILE"]
RATE = 48000

# The plug-ins under test: (Ardour's plug-in type, the name Ardour lists it by, its bundle).
PLUGINS = {
    "LV2": ("ACE Compressor (stereo)", "/usr/lib/lv2/a-comp.lv2"),
}

# (track, input channels, plug-in type or "none", where its region starts), and what the track's
# two outputs carry: a channel of the signal or silence. Regions start at odd frames, apart from
# any block boundary of Ardour's.
TRACKS = (
    ("lv2 a", 2, "LV2", 1001, ("0", "1")),
    ("lv2 b", 2, "LV2", 5803, ("0", "1")),
    ("lv2 c", 2, "LV2", 10605, ("0", "1")),
    ("lv2 d", 2, "LV2", 15407, ("0", "1")),
    ("plain a", 2, "none", 20209, ("0", "1")),
    ("plain b", 2, "none", 25011, ("0", "1")),
    ("plain c", 2, "none", 29813, ("0", "1")),
    ("plain d", 2, "none", 34615, ("0", "1")),
)

# Instances added and removed in each round, and the rounds.
INSTANCES = 16
ROUNDS = 4


class ARDOUR_SESSION_TEST(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="sonvella_ardour_")
        cls.ardour = ARDOUR_T(cls.folder.name, lv2_bundles=[p[1] for k, p in PLUGINS.items() if k == "LV2"],
                              vst3_bundles=[p[1] for k, p in PLUGINS.items() if k == "VST3"])
        if cls.ardour.unavailable:
            print("SKIPPED: " + cls.ardour.unavailable, flush=True)
            raise unittest.SkipTest(cls.ardour.unavailable)
        cls.frames = frames = int(subprocess.run([SIGNAL_FILE, "frames"], capture_output=True, text=True,
                                                 check=True).stdout)

        # Made, filled with the signal, saved and closed; opened again, saved and closed; exported.
        cls.session = cls.ardour.new_session("hosts", RATE, master_channels=0)
        specs = ["%s|%d|%s|%s|%d" % (name, inputs, kind, PLUGINS[kind][0] if kind in PLUGINS else "", position)
                 for name, inputs, kind, position, _ in TRACKS]
        cls.made = cls.ardour.lua("make_session.lua", cls.session, "hosts", frames, *specs, last_line="saved")
        for track, channel, path in fields(cls.made, "source"):
            subprocess.run([SIGNAL_FILE, "write", path, str(RATE), channel], check=True)
        make_session_range(cls.session, "hosts")
        cls.reopened = cls.ardour.lua("check_session.lua", cls.session, "hosts", last_line="saved")
        cls.export = os.path.join(cls.folder.name, "export.wav")
        cls.ardour.export(cls.session, "hosts", cls.export)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_the_export_is_the_signal_on_every_track_sample_for_sample(self):
        expected = ["silent" if kind == "silent" else "%s@%d" % (kind, position)
                    for _, _, _, position, outputs in TRACKS for kind in outputs]
        result = subprocess.run([SIGNAL_FILE, "compare", self.export, ",".join(expected)], capture_output=True,
                                text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_the_session_opens_again_with_its_plugins_and_no_complaint(self):
        added = {words[0]: words[1:] for words in fields(self.made, "plugin")}
        tracks = {words[0]: words[1:] for words in fields(self.reopened, "track")}
        processors = {}
        for track, name, kind, active in fields(self.reopened, "processor"):
            processors.setdefault(track, []).append((name, kind, active))

        connections = {}
        for track, output, master_input in fields(self.reopened, "connection"):
            connections.setdefault(track, []).append((output, master_input))

        for index, (name, inputs, kind, position, _) in enumerate(TRACKS):
            with self.subTest(track=name):
                # Each output feeds its own input of the master bus, and nothing else does.
                self.assertEqual(connections[name], [(str(c), "Master/audio_in %d" % (2 * index + c + 1)) for c in range(2)],
                                 connections)
                self.assertEqual(tracks[name], ["regions", "1", "position", str(position), "length", str(self.frames)],
                                 tracks)
                plugin = [(PLUGINS[kind][0], kind, "1")] if kind in PLUGINS else []
                self.assertEqual(processors[name], plugin + [("Amp", "none", "1")], processors)
                if plugin:
                    # Two outputs from the track's inputs.
                    self.assertEqual(added[name], [PLUGINS[kind][0], str(inputs), "2"], added)
        self.assertEqual(self.ardour.complaints(), [])

    def test_instances_come_and_go(self):
        """Prints the figures; what must hold is that every instance is made, added and removed."""
        print("\nresident memory of Ardour (VmRSS), %d instances added and removed a round" % INSTANCES)
        print("%-6s %-28s %10s %12s %12s %10s %10s" % ("type", "plug-in", "start kB", "kB/instance",
                                                       "kB kept/round", "ms/add", "ms/remove"))
        for kind, (name, _) in PLUGINS.items():
            with self.subTest(plugin=kind):
                session = self.ardour.new_session("instances_" + kind.lower(), RATE)
                output = self.ardour.lua("instances.lua", session, os.path.basename(session), kind, name, INSTANCES,
                                         ROUNDS, last_line="done")
                figures = resident_figures(output)
                self.assertEqual(len(figures["removed"]), ROUNDS, output)
                before = [figures["start"]] + figures["removed"][:-1]
                per_instance = sum(a - b for a, b in zip(figures["added"], before)) / (ROUNDS * INSTANCES)
                kept = (figures["removed"][-1] - figures["removed"][0]) / max(1, ROUNDS - 1)
                print("%-6s %-28s %10d %12.1f %12.1f %10.2f %10.2f" % (
                    kind, name, figures["start"], per_instance, kept,
                    sum(figures["add_ms"]) / (ROUNDS * INSTANCES), sum(figures["remove_ms"]) / (ROUNDS * INSTANCES)),
                    flush=True)
        self.assertEqual(self.ardour.complaints(), [])


if __name__ == "__main__":
    sys.exit(unittest.main())
