"""A private PipeWire server with its session manager, WirePlumber, on a session bus of their own
(dbus-run-session) and a runtime folder of their own, so the machine's own sound server (if any) is
never reached; JACK programs join it through PipeWire's JACK library (pw-jack). Its one device is
a duplex null device made with pw-cli create-node, which plays its playback ports back on its
capture ports: any link from a JACK client to it, made by anyone but the test, would loop that
client's output into its input, so the test's own connections must be the only ones.

Used where the audio tests use JACK_SERVER_T (jack_session.py): `env`, `wrap`, `connections`,
`unavailable`, `close`."""
import os
import shutil
import signal
import subprocess

from jack_session import PERIOD, RATE, parse_connections
from sonvella_driver import wait_for

NULL_DEVICE = "sonvella_test_null"
NULL_DEVICE_PROPERTIES = ("{ factory.name = support.null-audio-sink node.name = %s media.class = Audio/Duplex "
                          "audio.position = [ FL FR ] object.linger = true }" % NULL_DEVICE)
# The server, then its session manager once the server answers (WirePlumber gives up at once on a
# server it cannot reach), on one session bus.
START = ("pipewire & for i in $(seq 600); do pw-cli info 0 >/dev/null 2>&1 && break; sleep 0.1; done; "
         "wireplumber & wait")
# The programs, and the Debian packages that hold them.
PROGRAMS = (("dbus-run-session", "dbus"), ("pipewire", "pipewire-bin"), ("wireplumber", "wireplumber"),
            ("pw-cli", "pipewire-bin"), ("pw-jack", "pipewire-jack"), ("jack_lsp", "jackd2"))


class PIPEWIRE_SERVER_T:
    """PipeWire and WirePlumber, their output kept in `folder`. `env` is what a JACK client
    started through `wrap` needs (the runtime folder, and the period and rate it asks for);
    `unavailable` says why the server could not start (None once it runs)."""

    def __init__(self, folder):
        self.folder = folder
        self.log_path = os.path.join(folder, "pipewire.log")
        self.process = None
        self.unavailable = None
        missing = ["%s (Debian package %s)" % pair for pair in PROGRAMS if shutil.which(pair[0]) is None]
        if missing:
            self.unavailable = "not installed: " + ", ".join(missing)
            return

        runtime = os.path.join(folder, "runtime")
        home = os.path.join(folder, "home")
        os.makedirs(runtime, mode=0o700)
        os.makedirs(home)
        # Nothing of the caller's sound server or session bus reaches the private one.
        base = {name: value for name, value in os.environ.items()
                if not name.startswith(("PIPEWIRE_", "XDG_", "DBUS_", "JACK_", "PULSE_"))}
        self.env = {"XDG_RUNTIME_DIR": runtime, "PIPEWIRE_REMOTE": "pipewire-0",
                    "PIPEWIRE_LATENCY": "%d/%d" % (PERIOD, RATE)}
        self.server_env = dict(base, HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                               XDG_STATE_HOME=os.path.join(home, ".local", "state"))
        with open(self.log_path, "w") as log:
            # Its own process group, so the bus, the server and the session manager stop together.
            self.process = subprocess.Popen(["dbus-run-session", "--", "sh", "-c", START], env=self.server_env,
                                            stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        try:
            wait_for(lambda: self.process.poll() is not None
                     or "WirePlumber" in self.tool("pw-cli", "ls", "Client").stdout,
                     deadline=60, what="PipeWire and WirePlumber")
            if self.process.poll() is None:
                self.tool("pw-cli", "create-node", "adapter", NULL_DEVICE_PROPERTIES)
                wait_for(lambda: self.process.poll() is not None
                         or "%s:capture_FR" % NULL_DEVICE in self.connections(),
                         deadline=60, what="the null device's JACK ports")
        except TimeoutError:
            pass
        if self.process.poll() is not None or "%s:capture_FR" % NULL_DEVICE not in self.connections():
            self.unavailable = "PipeWire did not start: " + " | ".join(self.log_text().splitlines()[-5:])
            self.close()

    def wrap(self, command):
        """`command` run through PipeWire's JACK library."""
        return ["pw-jack", *command]

    def tool(self, *command):
        try:
            return subprocess.run(list(command), env=dict(self.server_env, **self.env), capture_output=True,
                                  text=True, timeout=20)
        except subprocess.TimeoutExpired:
            return subprocess.CompletedProcess(list(command), 124, "", "timed out")

    def connections(self):
        """{port: set of ports it is connected to}, as JACK clients see them."""
        return parse_connections(self.tool(*self.wrap(["jack_lsp", "-c"])).stdout)

    def log_text(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def close(self):
        if self.process is not None and self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
