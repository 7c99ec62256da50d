"""What the tests of the plug-ins in real hosts share: where the built plug-ins are, a private home
folder for each host run (which must stay empty: a hosted plug-in makes no log folder or file), the
signal file tool, and the skip that names what is missing.

The known signal and its check are the audio tests' own (tests/audio/test_signal.h): the JACK
client plays it to the hosts on JACK, the signal file tool writes it for the hosts that process
files and checks what they wrote."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "audio"))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

LV2_URI = "https://sonvella.app/plugins/sonvella"
# The length of the known signal (SIGNAL_FRAMES in test_signal.h).
SIGNAL_FRAMES = 48000
LV2_BUNDLE = os.environ["SONVELLA_LV2_BUNDLE"]
LV2_BINARY = os.environ["SONVELLA_LV2_BINARY"]
SIGNAL_FILE = os.environ["SONVELLA_SIGNAL_FILE"]


def skip_without(test, *programs, package, display=False):
    """Skips the test, saying so on its output, when a host program is not installed (or, for a
    host with a window, when there is no X display; the test command always provides one)."""
    missing = [p for p in programs if shutil.which(p) is None]
    reason = None
    if missing:
        reason = "%s not installed (Debian package %s)" % (", ".join(missing), package)
    elif display and not os.environ.get("DISPLAY"):
        reason = "no X display for the host's window (tools/ctest_in_display.sh provides one)"
    if reason:
        print("SKIPPED: " + reason, flush=True)
        test.skipTest(reason)


class HOST_HOME_T:
    """A home folder of its own for one host run, and the environment that finds the built LV2
    bundle (and no other plug-in of the machine's)."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="sonvella_host_")
        self.env = dict(os.environ, HOME=self.folder, LV2_PATH=os.path.dirname(LV2_BUNDLE))
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
            self.env.pop(name, None)

    def program_files(self):
        return program_files(self.folder)

    def close(self):
        shutil.rmtree(self.folder, ignore_errors=True)


def program_files(home):
    """What the plug-in left in a host's home folder: anything of the program's ("Sonvella" in a
    path) or of the program's registration as a link handler."""
    found = []
    for folder, names, files in os.walk(home):
        for name in names + files:
            path = os.path.relpath(os.path.join(folder, name), home)
            if "sonvella" in path.lower() or path.endswith("mimeapps.list"):
                found.append(path)
    return sorted(found)


def write_signal(path, rate, channels):
    """The signal into a new sound file: `channels` is a count from the left (1 or 2) or the
    signal's channels by name ("right", "left,right")."""
    subprocess.run([SIGNAL_FILE, "write", path, str(rate), str(channels)], check=True, timeout=60)


def compare_signal(path, *expected):
    """Reads a host's output back: {"rate": ..., "channels": ..., "frames": ..., "channel": [{"lag": ...,
    "exact": ..., "wrong": ..., "first_wrong": ...}, ...]}."""
    result = subprocess.run([SIGNAL_FILE, "compare", path, ",".join(expected)], capture_output=True, text=True,
                            timeout=60)
    if result.returncode != 0:
        raise AssertionError("the signal file tool could not read %s: %s" % (path, result.stderr))
    summary = {"channel": []}
    for line in result.stdout.splitlines():
        words = line.split()
        if words and words[0] == "rate":
            summary.update({key: int(value) for key, value in zip(words[0::2], words[1::2])})
        elif words and words[0] == "channel":
            summary["channel"].append({key: int(value) for key, value in zip(words[2::2], words[3::2])})
    return summary
