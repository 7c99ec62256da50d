#!/usr/bin/env python3
"""Idle cost of the running program beside an empty stand-alone plug-in with the same flags.

Starts each program in the current X display (run it under xvfb-run), waits for its window,
lets it settle, then reads its CPU time from /proc over a fixed interval and prints the share
of one core it used. Figures only; nothing is asserted.

    xvfb-run -a python3 tests/bench/idle_cost.py build/Sonvella_artefacts/Release/Standalone/Sonvella \\
        build/EmptyPlugin_artefacts/Release/Standalone/EmptyPlugin
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from sonvella_driver import SONVELLA_APP_T, capture_painted  # noqa: E402

INTERVAL = 10.0
SETTLE = 2.0
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def measure(program, window_name):
    app = SONVELLA_APP_T(program, window_name=window_name)
    try:
        app.start()
        capture_painted(app, os.path.join(app.home, "first-paint.png"))
        time.sleep(SETTLE)
        before, started = cpu_seconds(app.process.pid), time.monotonic()
        time.sleep(INTERVAL)
        used, elapsed = cpu_seconds(app.process.pid) - before, time.monotonic() - started
        app.stop()
        return 100.0 * used / elapsed
    finally:
        app.close()


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    for program, name in ((argv[1], "Sonvella"), (argv[2], "EmptyPlugin")):
        print("%-12s %5.2f %% of one core over %.0f s idle" % (name, measure(program, name), INTERVAL))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
