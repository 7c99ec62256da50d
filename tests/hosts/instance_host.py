"""The tests' own plug-in host (instance_host.cpp, built as SonvellaInstanceHost), run and read: it
makes many instances of one plug-in in one process, opens editors side by side, and prints the
process's memory and the time each step took. Shared by the instance test and the instance
benchmark."""
import os
import queue
import subprocess
import threading
import time


class INSTANCE_HOST_T:
    """One run of the host. `command` is "instances <count> <editors> [<width>x<height>]" or
    "cycles <count> <editor: 0 or 1>" (as a list); its lines are read as they come."""

    def __init__(self, host, plugin_format, bundle, command, env, output_path):
        self.output_path = output_path
        self.output = open(output_path, "w")
        self.process = subprocess.Popen([host, plugin_format, bundle, *map(str, command)], env=env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.output, text=True,
                                        bufsize=1)
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def read_until(self, last, deadline=300.0):
        """The host's lines up to and including the first one that starts with `last`."""
        end = time.monotonic() + deadline
        read = []
        while True:
            try:
                line = self.lines.get(timeout=max(0.0, end - time.monotonic()))
            except queue.Empty:
                raise TimeoutError("the host did not say %r in time; it said %r%s" % (last, read[-5:], self.errors()))
            if line is None:
                raise RuntimeError("the host ended before %r; it said %r%s" % (last, read[-5:], self.errors()))
            read.append(line)
            self.seen.append(line)
            if line.startswith("error "):
                raise RuntimeError("the host failed: %s%s" % (line, self.errors()))
            if line.startswith(last):
                return read

    def errors(self):
        """The end of what the host and the plug-in wrote to standard error."""
        self.output.flush()
        with open(self.output_path, encoding="utf-8", errors="replace") as f:
            tail = f.read().splitlines()[-15:]
        return ("; standard error ends:\n" + "\n".join(tail)) if tail else ""

    def log_lines(self):
        """The plug-in's log lines ("[tag] ...": a hosted plug-in writes them to standard error)."""
        self.output.flush()
        with open(self.output_path, encoding="utf-8", errors="replace") as f:
            return [line for line in f.read().splitlines() if line.startswith("[")]

    def quit(self):
        """Tells a host that said "ready" to remove everything and end; returns its last lines."""
        self.process.stdin.write("quit\n")
        self.process.stdin.flush()
        return self.read_until("done", deadline=120.0)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        for pipe in (self.process.stdin, self.process.stdout):
            try:
                pipe.close()
            except (BrokenPipeError, OSError):
                pass
        self.output.close()


def parse_line(line):
    """One of the host's lines, "<name> [<number>] <key> <value> ...", as (name, number or None,
    {key: value}), the values as numbers."""
    words = line.split()
    number = None
    if len(words) > 1 and words[1].isdigit():
        number = int(words[1])
        words = words[:1] + words[2:]
    return words[0], number, {key: float(value) for key, value in zip(words[1::2], words[2::2])}


def figures(lines):
    """The host's lines by name: {"first": {...}, "start": {...}, "instance": [{...}, ...],
    "editor": [...], "removed": {...}, "cycle": [...]}, each {key: value}."""
    result = {"instance": [], "editor": [], "cycle": []}
    for line in lines:
        if not line.strip():
            continue
        name, number, values = parse_line(line)
        if number is None:
            result[name] = values
        else:
            result.setdefault(name, []).append(values)
    return result


def bundle_path(plugin_format):
    """The built bundle of the program's plug-in in `plugin_format` ("VST3" or "LV2")."""
    name = "SONVELLA_VST3_BUNDLE" if plugin_format == "VST3" else "SONVELLA_LV2_BUNDLE"
    return os.path.normpath(os.environ[name])
