"""Ardour 7's headless tools (ardour7-new_session, ardour7-lua, ardour7-export and the VST3
scanner) on the Dummy audio back-end, with a private HOME and XDG folders, so the user's Ardour
configuration and plug-in caches stay untouched, and plug-in search paths that hold only the
bundles a test names (a Sonvella installed on the machine is never picked up instead)."""
import os
import re
import shutil
import subprocess

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ardour")
# The package's library folder: Ardour's libraries and the VST3 scanner it runs on new bundles.
LIBRARY = "/usr/lib/ardour7"
SCANNER = os.path.join(LIBRARY, "ardour-vst3-scanner")
TOOLS = ("ardour7-new_session", "ardour7-lua", "ardour7-export")

# What the tools print whatever the session holds: the Lua interpreter's note on its own start, the
# synthesizer Ardour looks for to audition MIDI (the plug-in folders hold only the bundles under
# test), and now and then one of the MIDI instrument name documents of the ardour-data package
# (valid ones) read as empty: Ardour parses them in a thread of its own while it reads the session.
ROUTINE = tuple(re.compile(pattern) for pattern in (
    r"^lua/unknown direct dispatch of call slot",
    r"^(: )?\[WARNING\]: No synth for midi-audition found\.$",
    r"^(: )?\[ERROR\]: Error parsing MIDI patch file /usr/share/ardour7/patchfiles/[^/]+\.midnam$",
    r"^/usr/share/ardour7/patchfiles/[^/]+\.midnam:\d+: parser error : ",
    r"^\^?$",
    r"^Butler drops pool trash$",
    r"^\* (Writing|Exporting Audio|Done)",
))
# Ardour's own names of what the processor offers (PBD::FPU's flags), which ARDOUR_FPU_FLAGS sets
# in place of what Ardour would detect.
FPU_FLAGS = (("sse", 0x1 | 0x2 | 0x4), ("sse2", 0x8), ("avx", 0x10), ("fma", 0x40))
COMPLAINT = re.compile(r"error|warning|critical|fail|assert|exception|invalid|unknown|cannot|could not", re.IGNORECASE)


class ARDOUR_T:
    """The tools, run in `folder` with its own home. `lv2_bundles` and `vst3_bundles` are the
    plug-in bundles (folders) Ardour may see; `unavailable` says why Ardour cannot run here."""

    def __init__(self, folder, lv2_bundles=(), vst3_bundles=()):
        self.folder = folder
        self.home = None
        self.outputs = []
        self.unavailable = None
        missing = [tool for tool in TOOLS if shutil.which(tool) is None]
        if not os.access(SCANNER, os.X_OK):
            missing.append(SCANNER)
        if missing:
            self.unavailable = "Ardour 7 is not installed (Debian package ardour): no " + ", ".join(missing)
            return

        self.home = home = os.path.join(folder, "home")
        # DISPLAY stays: JUCE's VST3 wrapper opens the X display from a message thread of its own
        # as the plug-in is made, and without DISPLAY it tries ":0.0", which may be anyone's.
        self.env = {name: value for name, value in os.environ.items()
                    if not name.startswith(("XDG_", "LV2_", "VST", "ARDOUR_", "JACK_"))}
        self.env.update({
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
            "LV2_PATH": self._plugin_folder("lv2", lv2_bundles),
            "VST3_PATH": self._plugin_folder("vst3", vst3_bundles),
            "ARDOUR_FPU_FLAGS": str(fpu_flags()),
        })
        os.makedirs(self.env["XDG_CONFIG_HOME"], exist_ok=True)
        # The headless tools find VST3 plug-ins only in the index Ardour's scanner writes (Ardour's
        # window runs the scanner on new bundles), so the bundles are indexed first, the scanner run
        # as Ardour runs it.
        for bundle in os.listdir(self.env["VST3_PATH"]):
            self.run([SCANNER, "-f", os.path.join(self.env["VST3_PATH"], bundle)],
                     env={"LD_LIBRARY_PATH": LIBRARY})

    def _plugin_folder(self, name, bundles):
        """A folder of links to `bundles` only."""
        folder = os.path.join(self.folder, name)
        os.makedirs(folder, exist_ok=True)
        for bundle in bundles:
            os.symlink(os.path.abspath(bundle), os.path.join(folder, os.path.basename(bundle)))
        return folder

    def run(self, command, env=None, timeout=300):
        """Runs a tool, keeps and returns its output (standard output and error, as lines);
        a tool that fails raises with its output."""
        result = subprocess.run(command, env=dict(self.env, **(env or {})), cwd=self.folder, capture_output=True,
                                text=True, errors="replace", timeout=timeout)
        output = (result.stdout + result.stderr).splitlines()
        self.outputs.append((os.path.basename(command[0]), output))
        if result.returncode != 0:
            raise RuntimeError("%s exited with %d:\n%s" % (command[0], result.returncode, "\n".join(output[-40:])))
        return output

    def new_session(self, name, rate, master_channels=2):
        """A new empty session in the folder `name`, of the same name, with a master bus of
        `master_channels` (0: none); returns its folder."""
        session = os.path.join(self.folder, name)
        self.run(["ardour7-new_session", "-s", str(rate), "-m", str(master_channels), session, name])
        return session

    def lua(self, script, *args, last_line):
        """Runs one of the test's scripts; its output must end with `last_line` (a Lua error does
        not change ardour7-lua's exit code)."""
        output = self.run(["ardour7-lua", os.path.join(SCRIPTS, script), *map(str, args)])
        ends = [line for line in output if not any(pattern.search(line) for pattern in ROUTINE)]
        if not ends or ends[-1] != last_line:
            raise RuntimeError("%s did not finish:\n%s" % (script, "\n".join(output[-40:])))
        return output

    def export(self, session, name, path):
        """The session range through the master bus into a 32-bit floating-point WAV file."""
        return self.run(["ardour7-export", "-b", "float", "-o", path, session, name])

    def complaints(self):
        """Every line of any tool's output that reads as an error or a warning, beyond the
        routine ones, as "<tool>: <line>"."""
        return ["%s: %s" % (tool, line) for tool, output in self.outputs for line in output
                if COMPLAINT.search(line) and not any(pattern.search(line) for pattern in ROUTINE)]


def fpu_flags():
    """What the processor offers, as Ardour's flags, without AVX-512: with its AVX-512 routines,
    Ardour 7.3 corrupts its own heap, and about half of its exports (with or without any plug-in,
    by ardour7-export as by the Lua export) abort; with its AVX and FMA routines none of twenty
    did."""
    with open("/proc/cpuinfo", encoding="utf-8") as f:
        offered = set(next((line.split(":", 1)[1].split() for line in f if line.startswith("flags")), []))
    return sum(bits for flag, bits in FPU_FLAGS if flag in offered)


def fields(output, kind):
    """The lines of `output` that start with `kind`, split at tabs (ardour7-lua's print separates
    its arguments with tabs), without the first word."""
    return [line.split("\t")[1:] for line in output if line.split("\t")[0] == kind]


def make_session_range(session, name):
    """Turns the one range marker the test's script added into the session range, which the
    export covers: Ardour's Lua interface adds range markers but cannot set the session range."""
    path = os.path.join(session, name + ".ardour")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text, count = re.subn(r'(<Location id="\d+") name="range1"( start="a\d+" end="a\d+") flags="IsRangeMarker"',
                          r'\1 name="session"\2 flags="IsSessionRange"', text)
    if count != 1:
        raise RuntimeError("the session has no range marker to make the session range")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def resident_figures(output):
    """instances.lua's figures: {"start": kB, "added": [kB a round], "removed": [...],
    "add_ms": [...], "remove_ms": [...]}."""
    figures = {"added": [], "removed": [], "add_ms": [], "remove_ms": []}
    for words in fields(output, "start"):
        figures["start"] = int(words[1])
    for words in fields(output, "round"):
        _, phase, _, rss, _, ms = words
        figures[phase].append(int(rss))
        figures["add_ms" if phase == "added" else "remove_ms"].append(float(ms))
    return figures
