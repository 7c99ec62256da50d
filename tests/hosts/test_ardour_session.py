"""Both plug-ins in Ardour 7, run headless on its Dummy audio back-end (ardour_session.py): a session
of eight tracks, the LV2 plug-in on four and the VST3 on the others, stereo and mono, each with a
region of the tests' known signal, is saved, closed and opened again with its plug-ins, without a
complaint from Ardour (the processor saves an empty state, which Ardour restores), then exported:
every track's two outputs carry the signal sample for sample where its region lies (a mono track's
plug-in gives the left output the input and keeps the right one silent). Then instances of each
plug-in are added to a track and removed again, round after round, and the process's resident
memory and the time taken are printed beside those of a plug-in Ardour ships. Nothing of the
program's is left in Ardour's home folder."""
import glob
import os
import tempfile
import unittest

from plugin_hosts import LV2_BUNDLE, LV2_URI, SIGNAL_FRAMES, compare_signal, program_files, write_signal
from ardour_session import ARDOUR_T, fields, make_session_range, resident_figures

# The bundle: the folder two above the plug-in's library.
VST3_BUNDLE = os.path.normpath(os.environ["SONVELLA_VST3_BUNDLE"])
RATE = 48000

# The plug-ins under test by Ardour's plug-in type: the name or id Ardour finds it by, and the name
# it shows.
PLUGINS = {
    "LV2": (LV2_URI, "Sonvella"),
    "VST3": ("Sonvella", "Sonvella"),
}
# The yardstick of the instance figures: Ardour's own stereo compressor, an LV2 plug-in in C.
YARDSTICK = ("LV2", "urn:ardour:a-comp#stereo", "ACE Compressor (stereo)", "/usr/lib/lv2/a-comp.lv2")

# (track, input channels, plug-in type, where its region starts), and what the track's two outputs
# carry. Regions start at odd frames, apart from any block boundary of Ardour's.
TRACKS = (
    ("lv2 stereo a", 2, "LV2", 1001, ("left", "right")),
    ("lv2 mono a", 1, "LV2", 5803, ("left", "silent")),
    ("lv2 stereo b", 2, "LV2", 10605, ("left", "right")),
    ("lv2 mono b", 1, "LV2", 15407, ("left", "silent")),
    ("vst3 stereo a", 2, "VST3", 20209, ("left", "right")),
    ("vst3 mono a", 1, "VST3", 25011, ("left", "silent")),
    ("vst3 stereo b", 2, "VST3", 29813, ("left", "right")),
    ("vst3 mono b", 1, "VST3", 34615, ("left", "silent")),
)

# Instances added and removed in each round, and the rounds.
INSTANCES = 16
ROUNDS = 4


class ARDOUR_SESSION_TEST(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="sonvella_ardour_")
        lv2_bundles = [LV2_BUNDLE] + ([YARDSTICK[3]] if os.path.isdir(YARDSTICK[3]) else [])
        cls.ardour = ARDOUR_T(cls.folder.name, lv2_bundles=lv2_bundles, vst3_bundles=[VST3_BUNDLE])
        if cls.ardour.unavailable:
            print("SKIPPED: " + cls.ardour.unavailable, flush=True)
            raise unittest.SkipTest(cls.ardour.unavailable)

        # Made, filled with the signal, saved and closed; opened again, saved and closed; exported.
        cls.session = cls.ardour.new_session("hosts", RATE, master_channels=0)
        specs = ["%s|%d|%s|%s|%d" % (name, inputs, kind, PLUGINS[kind][0], position)
                 for name, inputs, kind, position, _ in TRACKS]
        cls.made = cls.ardour.lua("make_session.lua", cls.session, "hosts", SIGNAL_FRAMES, *specs, last_line="saved")
        for track, channel, path in fields(cls.made, "source"):
            write_signal(path, RATE, ("left", "right")[int(channel)])
        make_session_range(cls.session, "hosts")
        cls.reopened = cls.ardour.lua("check_session.lua", cls.session, "hosts", last_line="saved")
        cls.export = os.path.join(cls.folder.name, "export.wav")
        cls.ardour.export(cls.session, "hosts", cls.export)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_the_export_is_the_signal_on_every_track_sample_for_sample(self):
        expected = [(kind, position) for _, _, _, position, outputs in TRACKS for kind in outputs]
        back = compare_signal(self.export, *[kind for kind, _ in expected])
        self.assertEqual((back["rate"], back["channels"]), (RATE, len(expected)), back)
        for index, (kind, position) in enumerate(expected):
            with self.subTest(track=TRACKS[index // 2][0], output=index % 2):
                channel = back["channel"][index]
                self.assertEqual((channel["lag"], channel["exact"], channel["wrong"]),
                                 (-1 if kind == "silent" else position, back["frames"], 0), back)

    def test_the_session_opens_again_with_its_plugins_and_no_complaint(self):
        added = {words[0]: words[1:] for words in fields(self.made, "plugin")}
        tracks = {words[0]: words[1:] for words in fields(self.reopened, "track")}
        processors, connections = {}, {}
        for track, name, kind, active in fields(self.reopened, "processor"):
            processors.setdefault(track, []).append((name, kind, active))
        for track, output, master_input in fields(self.reopened, "connection"):
            connections.setdefault(track, []).append((output, master_input))

        for index, (name, inputs, kind, position, _) in enumerate(TRACKS):
            with self.subTest(track=name):
                # Ardour runs the plug-in with the track's inputs and two outputs.
                self.assertEqual(added[name], [PLUGINS[kind][1], str(inputs), "2"], added)
                self.assertEqual(tracks[name],
                                 ["regions", "1", "position", str(position), "length", str(SIGNAL_FRAMES)], tracks)
                self.assertEqual(processors[name], [(PLUGINS[kind][1], kind, "1"), ("Amp", "none", "1")], processors)
                # Each output feeds its own input of the master bus, and nothing else does.
                self.assertEqual(connections[name],
                                 [(str(c), "Master/audio_in %d" % (2 * index + c + 1)) for c in range(2)], connections)
        # Ardour saved each LV2 instance's state (the processor's is empty) and restored it.
        states = glob.glob(os.path.join(self.session, "plugins", "*", "state*", "state.ttl"))
        self.assertEqual(len(states), sum(1 for track in TRACKS if track[2] == "LV2"), states)
        for path in states:
            with open(path, encoding="utf-8") as f:
                self.assertIn("lv2:appliesTo <%s>" % LV2_URI, f.read(), path)
        self.assertEqual(self.ardour.complaints(), [])
        self.assertEqual(program_files(self.ardour.home), [])

    def test_instances_come_and_go(self):
        """Prints the figures; what must hold is that every instance is made, added and removed."""
        plugins = [(kind, ids[0], ids[1]) for kind, ids in PLUGINS.items()]
        if os.path.isdir(YARDSTICK[3]):
            plugins.append(YARDSTICK[:3])
        print("\nArdour's resident memory (VmRSS) and time, %d instances added and removed a round, %d rounds"
              % (INSTANCES, ROUNDS))
        print("%-5s %-24s %9s %13s %13s %13s %7s %9s" % ("type", "plug-in", "start kB", "kB/instance", "kB/instance",
                                                        "kB kept", "ms/add", "ms/remove"))
        print("%-5s %-24s %9s %13s %13s %13s" % ("", "", "", "first round", "later rounds", "a round"))
        for kind, plugin, name in plugins:
            with self.subTest(plugin=name, type=kind):
                session = self.ardour.new_session("instances_%s_%d" % (kind.lower(), len(plugin)), RATE)
                output = self.ardour.lua("instances.lua", session, os.path.basename(session), kind, plugin, INSTANCES,
                                         ROUNDS, last_line="done")
                figures = resident_figures(output)
                self.assertEqual(len(figures["removed"]), ROUNDS, output)
                added, removed = figures["added"], figures["removed"]
                # The first round takes fresh memory; later ones reuse what the one before freed.
                first = (added[0] - figures["start"]) / INSTANCES
                later = sum(a - r for a, r in zip(added[1:], removed)) / ((ROUNDS - 1) * INSTANCES)
                kept = (removed[-1] - removed[0]) / (ROUNDS - 1)
                print("%-5s %-24s %9d %13.1f %13.1f %13.1f %7.2f %9.2f" % (
                    kind, name, figures["start"], first, later, kept,
                    sum(figures["add_ms"]) / (ROUNDS * INSTANCES), sum(figures["remove_ms"]) / (ROUNDS * INSTANCES)),
                    flush=True)
        self.assertEqual(self.ardour.complaints(), [])


if __name__ == "__main__":
    unittest.main()
