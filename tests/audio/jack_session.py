"""A private JACK server on its dummy driver (no sound card needed), the tests' JACK client, the
stand-alone wrapper's stored audio settings pointing at JACK, and the preloaded watch of a
program's audio callback: what the audio test and the dropout benchmark share."""
import json
import os
import queue
import re
import shutil
import subprocess
import threading
import time
import uuid

from sonvella_driver import wait_for

RATE = 48000
PERIOD = 64

SETTINGS = """<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="%(device)s" audioInputDeviceName="%(device)s"
                 audioDeviceRate="%(rate)d" audioDeviceBufferSize="%(period)d" audioDeviceInChans="%(inputs)s"
                 audioDeviceOutChans="%(outputs)s"/>
  </VALUE>
%(mute)s</PROPERTIES>
"""


def write_jack_settings(home, program_name, device, inputs="11", outputs="11", mute_input=None):
    """Stores the audio settings the stand-alone wrapper reads at start ("~/.config/<name>.settings"):
    the JACK client `device` as input and output, the channels as bit strings (first channel
    rightmost), and the wrapper's "mute audio input" setting (None: never stored, so muted)."""
    folder = os.path.join(home, ".config")
    os.makedirs(folder, exist_ok=True)
    mute = "" if mute_input is None else '  <VALUE name="shouldMuteInput" val="%d"/>\n' % int(mute_input)
    with open(os.path.join(folder, program_name + ".settings"), "w", encoding="utf-8") as f:
        f.write(SETTINGS % {"device": device, "rate": RATE, "period": PERIOD, "inputs": inputs, "outputs": outputs,
                            "mute": mute})


class JACK_SERVER_T:
    """jackd with the dummy driver under a server name of its own (JACK_DEFAULT_SERVER in `env`),
    its output kept in `folder`. `unavailable` says why it could not start (None once it runs)."""

    def __init__(self, folder, realtime=True):
        self.name = "sonvella_test_" + uuid.uuid4().hex[:12]
        self.env = {"JACK_DEFAULT_SERVER": self.name}
        self.log_path = os.path.join(folder, "jackd.log")
        self.process = None
        self.unavailable = None
        jackd = shutil.which("jackd")
        if jackd is None:
            self.unavailable = "jackd is not installed (Debian package jackd2)"
            return
        command = [jackd, "-R" if realtime else "-r", "-d", "dummy", "-r", str(RATE), "-p", str(PERIOD)]
        with open(self.log_path, "w") as log:
            self.process = subprocess.Popen(command, env=dict(os.environ, **self.env), stdout=log,
                                            stderr=subprocess.STDOUT)
        try:
            wait_for(lambda: self.process.poll() is not None or self.jack_lsp().returncode == 0,
                     deadline=30, what="the JACK server")
        except TimeoutError:
            pass
        if self.process.poll() is not None or self.jack_lsp().returncode != 0:
            self.unavailable = "jackd did not start: " + " | ".join(self.log_text().splitlines()[-5:])
            self.close()

    def jack_lsp(self, *args):
        try:
            return subprocess.run(["jack_lsp", *args], env=dict(os.environ, **self.env), capture_output=True,
                                  text=True, timeout=20)
        except subprocess.TimeoutExpired:
            return subprocess.CompletedProcess(["jack_lsp"], 124, "", "timed out")

    def wrap(self, command):
        """`command` as a client of this server runs it: as it is, with jackd2's JACK library."""
        return command

    def connections(self):
        """{port: set of ports it is connected to}."""
        return parse_connections(self.jack_lsp("-c").stdout)

    def log_text(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def xrun_lines(self):
        """The server's reports of late cycles (the dummy driver's late wake-ups among them)."""
        return [line for line in self.log_text().splitlines() if "xrun" in line.lower()]

    def late_clients(self):
        """The server's reports of a client that had not finished its cycle in time, as
        [client name], in order."""
        return re.findall(r"client = (\S+) was not finished", self.log_text())

    def close(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class PROBE_T:
    """The tests' JACK client (tests/audio/jack_probe.cpp), talked to through its standard input
    and output."""

    def __init__(self, program, server, mode, name, *args):
        self.name = name
        self.process = subprocess.Popen(server.wrap([program, mode, name, *args]), env=dict(os.environ, **server.env),
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        text=True, bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.ready = self.read_line(lambda l: l.startswith("ready"), "the probe's ready line")

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def read_line(self, wanted, what, deadline=60.0):
        """Waits for a line for which `wanted` is true and returns it."""
        end = time.monotonic() + deadline
        seen = []
        while True:
            try:
                line = self.lines.get(timeout=max(0.0, end - time.monotonic()))
            except queue.Empty:
                raise TimeoutError("timed out waiting for %s; the probe said %r" % (what, seen[-5:]))
            if line is None:
                raise RuntimeError("the probe ended before %s; it said %r" % (what, seen[-5:]))
            seen.append(line)
            if wanted(line):
                return line

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def xruns(self):
        self.send("stats")
        return int(self.read_line(lambda l: l.startswith("xruns "), "the xrun count").split()[1])

    def close(self):
        if self.process.poll() is None:
            try:
                self.send("quit")
                self.process.wait(timeout=30)
            except (BrokenPipeError, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait()
        for pipe in (self.process.stdin, self.process.stdout):
            try:
                pipe.close()
            except BrokenPipeError:
                pass


def parse_connections(listing):
    """`jack_lsp -c`'s listing as {port: set of ports it is connected to}."""
    result, port = {}, None
    for line in listing.splitlines():
        if line.startswith((" ", "\t")):
            result[port].add(line.strip())
        elif line.strip():
            port = line.strip()
            result[port] = set()
    return result


def assert_periods_came_back(test, channels, expected, drops_periods=False):
    """What must hold of the probe's lines (parse_fields) for the channels it expected to get back
    ("signal" or "silent" each), whatever the machine's load: one round trip of at least a period
    for every signal channel, and every period that came back is a whole copy of one that was sent
    (or silence where silence is due, or, where the server drops periods, silence for a dropped
    one), nearly all of them at that round trip; each disturbed cycle costs the signal no more than
    the period it should have carried and one more. `test` is the unittest.TestCase that asserts."""
    lags = {c["lag_periods"] for c, kind in zip(channels, expected) if kind == "signal"}
    test.assertEqual(len(lags), 1, channels)
    test.assertGreaterEqual(lags.pop(), 1, channels)
    for channel, kind in zip(channels, expected):
        test.assertEqual(channel["wrong"], 0, channels)
        if not drops_periods:
            test.assertEqual(channel["dropped"], 0, channels)
        disturbed = channel["other_lag"] + channel["dropped"] + channel["missed"]
        test.assertGreater(channel["exact"], channel["periods"] // 2, channels)
        test.assertEqual(channel["exact"] + channel["other_lag"] + channel["dropped"], channel["periods"], channels)
        if kind == "signal":
            test.assertGreaterEqual(channel["signal_periods_back"], channel["signal_periods"] - 2 * disturbed, channels)


def parse_fields(line):
    """"channel 0 signal lag_periods 1 periods 814 ..." -> {"lag_periods": 1, "periods": 814, ...}"""
    words = line.split()
    return {key: int(value) for key, value in zip(words[3::2], words[4::2])}


def symbol_ranges(binary, *names):
    """The "offset:size" ranges (hexadecimal, as nm prints them) of the functions whose demangled
    names start with one of `names`, their split-off cold parts included."""
    listing = subprocess.run(["nm", "-C", "--defined-only", "-S", binary], capture_output=True, text=True,
                             check=True).stdout
    ranges = []
    for line in listing.splitlines():
        parts = line.split(" ", 3)
        # Not the functions of classes declared inside them ("...)::PlayHead::getPosition()").
        if len(parts) == 4 and parts[2] in ("t", "T") and parts[3].startswith(names) and ")::" not in parts[3]:
            ranges.append("%s:%s" % (parts[0], parts[1]))
    return ",".join(ranges)


def watch_env(library, report_prefix, trapped="", control="", lock_memory=False):
    """The environment that preloads the callback watch into a program (and, with `lock_memory`,
    locks the program's memory as it starts)."""
    env = {"LD_PRELOAD": library, "SONVELLA_WATCH_REPORT": report_prefix}
    if lock_memory:
        env["SONVELLA_WATCH_LOCK_MEMORY"] = "1"
    if trapped:
        env["SONVELLA_WATCH_TRAP"] = trapped
        env["SONVELLA_WATCH_CONTROL"] = control
    return env


def read_watch_report(report_prefix, pid):
    with open("%s.%d" % (report_prefix, pid), encoding="utf-8") as f:
        return json.load(f)
