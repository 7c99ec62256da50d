#!/usr/bin/env python3
"""Idle cost of the running program beside an empty stand-alone plug-in with the same flags.

Starts each program in the current X display (run it under xvfb-run), waits for its window,
lets it settle, then reads its CPU time from /proc over a fixed interval and prints the share
of one core it used, and how often its threads woke up (their context switches, per second):
a program that sleeps while nothing changes wakes only for its timers. The two programs take turns, several rounds of each, so that a change in
the machine's load falls on both; the figures are the median of the rounds and their spread.
Figures only; nothing is asserted.

    xvfb-run -a python3 tests/bench/idle_cost.py [--seconds 30] [--rounds 3] \\
        build/Sonvella_artefacts/Release/Standalone/Sonvella \\
        build/EmptyPlugin_artefacts/Release/Standalone/EmptyPlugin

--other LABEL=PATH measures a further build of the program in the same run (an older one, say).
"""
import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from sonvella_driver import SONVELLA_APP_T, capture_painted  # noqa: E402

SETTLE = 2.0
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def context_switches(pid):
    """Every switch of the process's threads so far, voluntary or not: each is a wake-up."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, task)) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return total


def load_average():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def measure(program, name, seconds):
    """The share of one core, in percent, that the program used over `seconds` of idling, and its
    threads' wake-ups per second."""
    app = SONVELLA_APP_T(program, window_name="EmptyPlugin" if name == "EmptyPlugin" else "Sonvella")
    try:
        app.start()
        capture_painted(app, os.path.join(app.home, "first-paint.png"))
        time.sleep(SETTLE)
        pid = app.process.pid
        before, switches, started = cpu_seconds(pid), context_switches(pid), time.monotonic()
        time.sleep(seconds)
        used, woken, elapsed = cpu_seconds(pid) - before, context_switches(pid) - switches, time.monotonic() - started
        app.stop()
        return 100.0 * used / elapsed, woken / elapsed
    finally:
        app.close()


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("empty_program")
    parser.add_argument("--seconds", type=float, default=30.0, help="length of one measurement (default 30)")
    parser.add_argument("--rounds", type=int, default=3, help="measurements of each program (default 3)")
    parser.add_argument("--other", action="append", default=[], metavar="LABEL=PATH",
                        help="a further build of the program to measure in the same run")
    args = parser.parse_args(argv[1:])

    programs = [(args.program, "Sonvella")]
    for other in args.other:
        label, _, path = other.partition("=")
        programs.append((path, label))
    programs.append((args.empty_program, "EmptyPlugin"))
    figures = {name: [] for _, name in programs}
    wakeups = {name: [] for _, name in programs}
    loads = []

    for round_number in range(args.rounds):
        for program, name in programs:
            share, woken = measure(program, name, args.seconds)
            figures[name].append(share)
            wakeups[name].append(woken)
            loads.append(load_average())
            print("round %d  %-12s %5.2f %% of one core, %5.1f wake-ups/s" % (round_number + 1, name, share, woken), flush=True)

    print("\n%d rounds of %.0f s idle each (load average %.1f to %.1f):" % (args.rounds, args.seconds, min(loads), max(loads)))
    for _, name in programs:
        values = figures[name]
        print("%-12s median %5.2f %%  spread %5.2f .. %5.2f %%; wake-ups/s median %5.1f, spread %5.1f .. %5.1f"
              % (name, statistics.median(values), min(values), max(values),
                 statistics.median(wakeups[name]), min(wakeups[name]), max(wakeups[name])))
    for _, name in programs[:-1]:
        # Each round's programs ran back to back, so their difference is less moved by the load.
        differences = [a - b for a, b in zip(figures[name], figures["EmptyPlugin"])]
        print("%-12s %+5.2f points from the empty plug-in (median of the rounds' differences, spread %+.2f .. %+.2f), "
              "%.2fx its median" % (name, statistics.median(differences), min(differences), max(differences),
                                     statistics.median(figures[name]) / max(statistics.median(figures["EmptyPlugin"]), 1e-9)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
