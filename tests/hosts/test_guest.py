"""The plug-ins as guests in a host's process, one table of rows, each run on the tests' own host
(SonvellaInstanceHost: the framework's hosting classes, and the libraries loaded directly as the
smallest C hosts do) around the built VST3 and LV2 libraries:

- loading and unloading the library changes nothing in the host (environment, signal handlers,
  locale, working folder, umask, threads, files), with HOME sound, odd or unset;
- each library exports its format's entry points and nothing else, and no GNU-unique symbol;
- with DISPLAY unset and set, making, processing and removing instances opens no connection to a
  display (a preloaded counter of connect() tells the plug-in's own from the host's);
- instances made and removed at once on several host threads before and beside one that lives
  keep nothing from reaching it: its editor's token check gets the development backend's reply;
- another plug-in loaded globally first with the same exported names changes nothing the editor
  shows;
- the LV2 plug-in made with no block bound and run in blocks larger than it prepared for passes
  the signal through sample-exact and MIDI notes at their frames, allocating nothing on the audio
  thread (the callback watch);
- the host lets the library go while a backend request is on its way, and lives on.

Rows that wait for a change still to come are listed in AWAITING: such a row is run, its failure
is printed and passes; once it passes the table fails, asking for it to be taken out of the list.
Rows that need the display, ImageMagick or the development backend are skipped, saying why,
without them."""
import os
import re
import resource
import subprocess
import tempfile
import unittest

from plugin_hosts import HOST_HOME_T, LV2_BINARY, LV2_BUNDLE, program_files, skip_without
from instance_host import INSTANCE_HOST_T, bundle_path, figures
from jack_session import read_watch_report, symbol_ranges, watch_env
from sonvella_driver import DEV_BACKEND_T, has_dev_backend, run, store_session, wait_for

HOST = os.environ["SONVELLA_INSTANCE_HOST"]
VST3_BINARY = os.environ["SONVELLA_VST3_BINARY"]
CONNECT_COUNTER = os.environ["SONVELLA_CONNECT_COUNTER"]
STAND_IN = os.environ["SONVELLA_STAND_IN_PLUGIN"]
WATCH = os.environ["SONVELLA_AUDIO_WATCH"]
FORMATS = ("VST3", "LV2")
BINARIES = {"VST3": VST3_BINARY, "LV2": LV2_BINARY}
ENTRY_POINTS = {"VST3": {"GetPluginFactory", "ModuleEntry", "ModuleExit"},
                "LV2": {"lv2_descriptor", "lv2ui_descriptor"}}
# HOME as a host may hand it on: the test's own folder (None), odd values, or unset ("unset").
HOMES = (None, "/root//x", "", "relative/home", "/a/./b", "/../~", "unset")
# The plug-in's audio callback and the wrapper's run around it (runPiece for each piece of the
# host's block): nothing in them allocates.
TRAPPED = ("juce::lv2_client::LV2PluginInstance::run(", "juce::lv2_client::LV2PluginInstance::runPiece(",
           "sonvella::PLUGIN_PROCESSOR_T::processBlock(", "sonvella::APP_CONTEXT_T::process_block(")
ALLOCATIONS = ("malloc", "calloc", "realloc", "free", "aligned_alloc")
# A host that states no maximum block length; the wrapper prepares for 1024 frames and serves longer
# blocks in pieces.
BLOCKS = (64, 8192, 1, 16384, 3000, 32768, 512)
# The host's limit of open files (soft, hard), which a library that raises it changes.
OPEN_FILES = (256, 4096)
REFUSED_TOKEN = "guest-row-token-the-backend-never-issued"
REPLY_LINE = "stored token rejected"

# Rows that depend on changes to the framework still to come (tools/juce_patches/), with why.
AWAITING = {}


def is_display(connection):
    """A connect() line of the counter that dials an X display: its sockets or TCP ports."""
    family, _, address = connection.partition(" ")
    if family == "unix":
        return ".X11-unix/" in address
    port = address.rpartition(":")[2]
    return family.startswith("inet") and port.isdigit() and 6000 <= int(port) < 6064


def lv2_ports(bundle):
    """Each port of the LV2 plug-in as the host's "<index>:<kind>", read from the bundle's dsp.ttl."""
    with open(os.path.join(bundle, "dsp.ttl"), encoding="utf-8") as f:
        text = f.read()
    ports, depth, start = [], 0, None
    for position, character in enumerate(text):
        if character == "[":
            depth += 1
            if depth == 1:
                start = position
        elif character == "]":
            depth -= 1
            if depth == 0 and start is not None:
                block = text[start:position]
                index = re.search(r"lv2:index\s+(\d+)", block)
                if index:
                    ports.append("%s:%s" % (index.group(1), port_kind(block)))
    return ports


def port_kind(block):
    way = "in" if "lv2:InputPort" in block else "out"
    if "lv2:AudioPort" in block:
        return "a" + way
    if "atom:AtomPort" in block:
        return "atom" + way
    default = re.search(r"lv2:default\s+([-0-9.e]+)", block)
    return "cin=%s" % (default.group(1) if default else "0") if way == "in" else "cout"


class GUEST_TEST(unittest.TestCase):
    def setUp(self):
        self.home = HOST_HOME_T()
        self.addCleanup(self.home.close)

    # -- running the host -----------------------------------------------------------------------

    def run_host(self, *args, env=None, cwd=None):
        """Runs the host to its end, with a limit of open files below what the system allows (so
        that raising it shows); returns its standard output's lines."""
        result = subprocess.run([HOST, *map(str, args)], env=env or self.home.env, cwd=cwd, capture_output=True,
                                text=True, timeout=300, preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_NOFILE, OPEN_FILES))
        self.assertEqual(result.returncode, 0, "%s\n%s" % (result.stdout[-2000:], result.stderr[-3000:]))
        self.assertIn("done", result.stdout.splitlines(), result.stdout)
        return result.stdout.splitlines()

    def start_host(self, plugin_format, *command, env=None):
        host = INSTANCE_HOST_T(HOST, plugin_format, bundle_path(plugin_format), command, env or self.home.env,
                               os.path.join(self.home.folder, "host_%s.log" % plugin_format))
        self.addCleanup(host.close)
        return host

    def needs_display(self):
        skip_without(self, "import", "compare", package="imagemagick", display=True)

    def needs_backend(self, *args):
        if not has_dev_backend():
            print("SKIPPED: no development backend in this build", flush=True)
            self.skipTest("no development backend in this build")
        backend = DEV_BACKEND_T(self.home.folder, list(args))
        self.addCleanup(backend.close)
        return backend

    # -- the rows -------------------------------------------------------------------------------

    def row_nothing_at_load(self):
        for plugin_format in FORMATS:
            for home in HOMES:
                with self.subTest(plugin=plugin_format, home=home), tempfile.TemporaryDirectory() as working:
                    env = dict(self.home.env)
                    if home == "unset":
                        del env["HOME"]
                    elif home is not None:
                        env["HOME"] = home
                    lines = self.run_host("load", plugin_format, BINARIES[plugin_format], env=env, cwd=working)
                    self.assertEqual([line for line in lines if " changed " in line], [], lines)
                    self.assertEqual(os.listdir(working), [])
                    self.assertEqual(self.home.program_files(), [])

    def row_only_entry_points(self):
        for plugin_format in FORMATS:
            with self.subTest(plugin=plugin_format):
                listing = run("nm", "-D", "--defined-only", BINARIES[plugin_format]).stdout.splitlines()
                symbols = [line.split()[-2:] for line in listing if line.strip()]
                print("%s exports %d symbols" % (plugin_format, len(symbols)), flush=True)
                names = {name for _, name in symbols}
                self.assertEqual(names & ENTRY_POINTS[plugin_format], ENTRY_POINTS[plugin_format])
                others = sorted(names - ENTRY_POINTS[plugin_format])
                self.assertEqual(others, [], "%d other names, the first: %s" % (len(others), others[:5]))
                self.assertEqual([name for kind, name in symbols if kind == "u"], [])

    def connections(self, display):
        found = {}
        for plugin_format in FORMATS:
            log = os.path.join(self.home.folder, "connections_%s" % plugin_format)
            env = dict(self.home.env, LD_PRELOAD=CONNECT_COUNTER, SONVELLA_CONNECT_LOG=log,
                       SONVELLA_CONNECT_MODULE="/" + os.path.basename(BINARIES[plugin_format]))
            env.pop("DISPLAY", None)
            if display:
                env["DISPLAY"] = display
            if plugin_format == "LV2":
                self.run_host("blocks", LV2_BINARY, LV2_BUNDLE, ",".join(lv2_ports(LV2_BUNDLE)), "64,64,64", env=env)
            else:
                self.run_host("VST3", bundle_path("VST3"), "cycles", 2, 0, env=env)
            lines = []
            if os.path.exists(log):
                with open(log, encoding="utf-8") as f:
                    lines = f.read().splitlines()
            found[plugin_format] = [line for line in lines if line.startswith("plugin ") and is_display(line[7:])]
        print("display connections of the plug-ins, DISPLAY %s: %s" % (display or "unset", found), flush=True)
        self.assertEqual(found, {plugin_format: [] for plugin_format in FORMATS})

    def row_no_display_unset(self):
        self.connections(None)

    def row_no_display_set(self):
        if not os.environ.get("DISPLAY"):
            print("SKIPPED: no X display to name", flush=True)
            self.skipTest("no X display to name")
        self.connections(os.environ["DISPLAY"])

    def row_quick_instances_then_a_living_one(self):
        self.needs_display()
        backend = self.needs_backend()
        for plugin_format in FORMATS:
            with self.subTest(plugin=plugin_format):
                store_session(self.home.folder, REFUSED_TOKEN)
                host = self.start_host(plugin_format, "quick", BINARIES[plugin_format], 3, 4)
                host.read_until("ready")
                replies = lambda: [line for line in host.log_lines() if REPLY_LINE in line]
                wait_for(replies, deadline=30, what="the living instance's token check answered")
                made = host.quit()
                self.assertEqual(host.process.wait(timeout=60), 0, host.errors())
                quick = next(int(line.split()[1]) for line in made if line.startswith("quick "))
                print("%s: 12 quick instances on 3 threads, then %d beside a living one; replies delivered %d"
                      % (plugin_format, quick, len(replies())), flush=True)
                self.assertEqual(len(replies()), 1, host.log_lines())
        self.assertIn("verify-token: token refused", backend.text())
        backend.close()

    def row_stand_in_exporting_the_same_names(self):
        self.needs_display()
        from test_instances import shown_state

        for plugin_format in FORMATS:
            with self.subTest(plugin=plugin_format), tempfile.TemporaryDirectory(prefix="sonvella_shots_") as folder:
                env = dict(self.home.env, SONVELLA_HOST_GLOBAL_LIBRARY=STAND_IN)
                host = self.start_host(plugin_format, "instances", 1, 1, "896x504", env=env)
                place = figures(host.read_until("ready"))["editor"][0]

                def shown():
                    shot = os.path.join(folder, "screen.png")
                    run("import", "-silent", "-window", "root", shot)
                    return shown_state(shot, place, folder)

                wait_for(lambda: shown() == "ONBOARDING_WELCOME", what="the editor showing its own design")
                host.quit()
                self.assertEqual(host.process.wait(timeout=60), 0, host.errors())

    def row_blocks_larger_than_prepared(self):
        report = os.path.join(self.home.folder, "watch")
        env = dict(self.home.env, SONVELLA_WATCH_MODULE="/" + os.path.basename(LV2_BINARY),
                   **watch_env(WATCH, report, symbol_ranges(LV2_BINARY, *TRAPPED), symbol_ranges(LV2_BINARY, *TRAPPED[:2])))
        host = subprocess.Popen([HOST, "blocks", LV2_BINARY, LV2_BUNDLE, ",".join(lv2_ports(LV2_BUNDLE)),
                                 ",".join(map(str, BLOCKS))], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True)
        output, errors = host.communicate(timeout=300)
        self.assertEqual(host.returncode, 0, errors[-3000:])
        line = next(line for line in output.splitlines() if line.startswith("blocks "))
        words = line.split()
        figures = {key: int(value) for key, value in zip(words[0::2], words[1::2])}
        watch = read_watch_report(report, host.pid)
        print("LV2 with no block bound, blocks %s: %s; allocations in the callback %s" % (
            BLOCKS, line, {name: watch["trapped"][name] for name in ALLOCATIONS}), flush=True)
        self.assertEqual(figures["samples"], sum(BLOCKS), line)
        self.assertEqual(figures["wrong"], 0, line)
        self.assertEqual((figures["midi_sent"] > 0, figures["midi_wrong"]), (True, 0), line)
        self.assertTrue(watch["armed"], watch)
        self.assertEqual(watch["callbacks"], len(BLOCKS), watch)
        self.assertEqual({name: watch["trapped"][name] for name in ALLOCATIONS}, {name: 0 for name in ALLOCATIONS}, watch)

    def row_unload_with_a_request_in_flight(self):
        self.needs_display()
        backend = self.needs_backend("--fail", "/launch/verify-token=slow:3000")
        for plugin_format in FORMATS:
            with self.subTest(plugin=plugin_format):
                store_session(self.home.folder, REFUSED_TOKEN)
                arrived = backend.text().count("answers after 3000 ms")
                host = self.start_host(plugin_format, "unload")
                host.read_until("ready")
                wait_for(lambda: backend.text().count("answers after 3000 ms") > arrived, what="the token check on its way")
                ended = host.quit()
                self.assertEqual(host.process.wait(timeout=60), 0, host.errors())
                figures = dict(line.split()[:2] for line in ended if line.startswith(("mapped ", "threads ")))
                print("%s let go with a request on its way: library still mapped %s, threads left %s" % (
                    plugin_format, figures["mapped"], figures["threads"]), flush=True)
                # The library stays loaded by the link's choice (docs/plugins.md), and its request
                # ends on its own.
                self.assertEqual(figures, {"mapped": "1", "threads": "0"}, ended)
        backend.close()

    ROWS = (
        ("nothing changes at load and unload", row_nothing_at_load),
        ("only the entry points exported", row_only_entry_points),
        ("no display without an editor, DISPLAY unset", row_no_display_unset),
        ("no display without an editor, DISPLAY set", row_no_display_set),
        ("quick instances on host threads, then a living one gets its reply", row_quick_instances_then_a_living_one),
        ("a stand-in exporting the same names, loaded globally first", row_stand_in_exporting_the_same_names),
        ("LV2 blocks larger than prepared, exact and allocation-free", row_blocks_larger_than_prepared),
        ("unload with a request in flight", row_unload_with_a_request_in_flight),
    )

    def test_the_plug_ins_as_guests(self):
        for name, row in self.ROWS:
            with self.subTest(row=name):
                if name not in AWAITING:
                    row(self)
                    continue
                try:
                    row(self)
                except (AssertionError, TimeoutError, RuntimeError) as error:
                    print("EXPECTED FAILURE, %s (awaits %s): %s" % (name, AWAITING[name], str(error)[:500]), flush=True)
                else:
                    self.fail("%r passes now: take it out of AWAITING" % name)


if __name__ == "__main__":
    unittest.main()
