#!/usr/bin/env python3
"""Idle cost of the LV2 plug-in's open editor inside a host, beside the empty JUCE plug-in's editor
(tests/bench/empty_plugin, built as LV2 with the same flags) in the same host and run.

jalv.gtk3 (on a private jackd, dummy driver, 48 kHz, 64 frames) opens one plug-in's editor; once it
shows, nothing touches it: after a settling time, the host's CPU time is read from /proc over a
fixed interval, for its main thread (where GTK, and through the host's idle calls the plug-in's
editor, run) and for the whole process. The two plug-ins take turns, several rounds each, so that a
change in the machine's load falls on both; figures are the medians of the rounds, their spread,
and each round's ratio to the empty plug-in's. Figures only; nothing is asserted.

    cmake --build build --target Sonvella_LV2 EmptyPlugin_LV2
    xvfb-run -a -s "-screen 0 1920x1080x24" python3 tests/bench/hosted_idle_cost.py [--build build] \\
        [--seconds 20] [--rounds 3] [--other LABEL=BUNDLE]

--other measures a further build of the program's LV2 bundle (an older one, say) in the same run.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
for folder in ("hosts", "audio", "e2e"):
    sys.path.insert(0, os.path.join(HERE, "..", folder))

from jack_session import JACK_SERVER_T  # noqa: E402
from sonvella_driver import run, wait_for  # noqa: E402
from x_bench import load_average  # noqa: E402

SETTLE = 3.0
TICKS = os.sysconf("SC_CLK_TCK")
URIS = {"Sonvella": "https://sonvella.app/plugins/sonvella", "EmptyPlugin": "https://sonvella.app/plugins/empty-yardstick"}


def cpu_seconds(stat_path):
    with open(stat_path) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def editor_shown(process):
    """True once jalv has a window that holds the plug-in's editor (a window of the editor's size)."""
    for window in run("xdotool", "search", "--onlyvisible", "--pid", str(process.pid)).stdout.split():
        geometry = run("xdotool", "getwindowgeometry", window).stdout
        if "1280x720" in geometry:
            return True
    return False


def measure(server, lv2_path, uri, folder, seconds):
    """(main thread, whole process) shares of one core, in percent, of jalv.gtk3 idling with the editor."""
    home = tempfile.mkdtemp(prefix="jalv_", dir=folder)
    env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "LV2_"))}
    env.update(server.env, HOME=home, LV2_PATH=lv2_path)
    with open(os.path.join(home, "jalv.log"), "w") as log:
        process = subprocess.Popen(["jalv.gtk3", "-x", "-n", "idle_bench", uri], env=env, cwd=home,
                                   stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
    try:
        wait_for(lambda: process.poll() is not None or editor_shown(process), what="jalv's editor", deadline=60)
        if process.poll() is not None:
            raise RuntimeError("jalv.gtk3 ended: " + open(os.path.join(home, "jalv.log")).read())
        time.sleep(SETTLE)
        main = "/proc/%d/task/%d/stat" % (process.pid, process.pid)
        whole = "/proc/%d/stat" % process.pid
        main_before, whole_before, started = cpu_seconds(main), cpu_seconds(whole), time.monotonic()
        time.sleep(seconds)
        elapsed = time.monotonic() - started
        return (100.0 * (cpu_seconds(main) - main_before) / elapsed, 100.0 * (cpu_seconds(whole) - whole_before) / elapsed)
    finally:
        process.terminate()
        try:
            process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        shutil.rmtree(home, ignore_errors=True)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(HERE, "..", "..", "build"), help="the build folder (default build/)")
    parser.add_argument("--seconds", type=float, default=20.0, help="length of one measurement (default 20)")
    parser.add_argument("--rounds", type=int, default=3, help="measurements of each plug-in (default 3)")
    parser.add_argument("--other", action="append", default=[], metavar="LABEL=BUNDLE",
                        help="a further build's Sonvella.lv2 to measure in the same run")
    args = parser.parse_args(argv[1:])
    if shutil.which("jalv.gtk3") is None:
        sys.exit("jalv.gtk3 is not installed (Debian package jalv)")
    bundles = {name: os.path.join(args.build, "%s_artefacts" % name, "Release", "LV2", "%s.lv2" % name)
               for name in ("Sonvella", "EmptyPlugin")}
    missing = [b for b in bundles.values() if not os.path.isdir(b)]
    if missing:
        sys.exit("build these first (see the usage above): " + ", ".join(missing))

    with tempfile.TemporaryDirectory(prefix="sonvella_hosted_idle_") as folder:
        # Each plug-in in a folder of its own, so that a further build's bundle of the same URI is
        # the only one its host finds.
        plugins = [(name, bundle, URIS[name]) for name, bundle in bundles.items()]
        for other in args.other:
            label, _, bundle = other.partition("=")
            plugins.insert(1, (label, bundle, URIS["Sonvella"]))
        paths = {}
        for name, bundle, _ in plugins:
            paths[name] = os.path.join(folder, "lv2_" + name)
            os.makedirs(paths[name])
            os.symlink(os.path.abspath(bundle), os.path.join(paths[name], os.path.basename(bundle)))
        server = JACK_SERVER_T(folder)
        if server.unavailable:
            sys.exit(server.unavailable)
        figures = {name: [] for name, _, _ in plugins}
        loads = []
        try:
            print("load average at the start: %.2f" % load_average(), flush=True)
            for round_number in range(args.rounds):
                for name, _, uri in plugins:
                    figures[name].append(measure(server, paths[name], uri, folder, args.seconds))
                    loads.append(load_average())
                    print("round %d  %-12s main thread %5.2f %%, process %5.2f %% of one core (load %.2f)"
                          % ((round_number + 1, name) + figures[name][-1] + (loads[-1],)), flush=True)
        finally:
            server.close()

    print("\n%d rounds of %.0f s with the editor open and idle in jalv.gtk3 (load average %.2f to %.2f):"
          % (args.rounds, args.seconds, min(loads), max(loads)))
    for name, _, _ in plugins:
        main_thread = [f[0] for f in figures[name]]
        whole = [f[1] for f in figures[name]]
        print("%-12s main thread median %5.2f %% (%5.2f .. %5.2f), process median %5.2f %% (%5.2f .. %5.2f)"
              % (name, statistics.median(main_thread), min(main_thread), max(main_thread), statistics.median(whole),
                 min(whole), max(whole)))
    for name, _, _ in plugins:
        if name == "EmptyPlugin":
            continue
        ratios = [a[0] / b[0] for a, b in zip(figures[name], figures["EmptyPlugin"]) if b[0] > 0]
        if ratios:
            print("%-12s main thread x empty: median %.2f (rounds %s)" % (name, statistics.median(ratios),
                                                                        ", ".join("%.2f" % r for r in ratios)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
