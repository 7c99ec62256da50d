#!/usr/bin/env python3
"""Start-up time of the program beside an empty stand-alone plug-in, paired run by run.

Each start runs in the current X display (run this under xvfb-run) with a fresh home folder, so the
program opens on its welcome screen as on a first start. The probe (SonvellaStartupTime,
tests/bench/linux/startup_time.cpp) starts a program and waits for its window to be mapped and then
painted (the screen's centre changes) and settled (no further change for half a second); it reads
the program's resident memory at the first picture and ends it. The programs start in turns, one pair after another, so that a change in the machine's
load falls on both. Prints each program's median, min and max time to the painted window, the
median resident memory, and the program's median as a multiple of the empty plug-in's; figures
only, nothing is asserted.

    xvfb-run -a -s "-screen 0 1920x1080x24" python3 tests/bench/startup_time.py \\
        build/Sonvella_artefacts/Release/Standalone/Sonvella \\
        build/EmptyPlugin_artefacts/Release/Standalone/EmptyPlugin [--runs 7]

--other LABEL=PATH measures a further build of the program in the same run (an older one, say).
"""
import os
import shutil
import statistics
import sys
import tempfile

from x_bench import argument_parser, load_average, parse_programs, run_probe


def start_once(tool, program, window_name):
    home = tempfile.mkdtemp(prefix="sonvella-startup-")
    try:
        env = dict(os.environ)
        env["HOME"] = home
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
            env.pop(name, None)
        output = run_probe([tool, "--name", window_name, "--", program], timeout=60, env=env)
        if output.strip() == "timeout":
            raise RuntimeError("the probe failed: timeout")
        mapped, painted, settled, rss = output.split()
        return float(painted) / 1000.0, float(settled) / 1000.0, int(rss)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def main(argv):
    parser = argument_parser(__doc__, "SonvellaStartupTime")
    parser.add_argument("--runs", type=int, default=7, help="starts of each program (default 7)")
    args, programs = parse_programs(parser, argv, "Sonvella", "EmptyPlugin")

    times = {name: [] for name, _, _ in programs}
    settled = {name: [] for name, _, _ in programs}
    memory = {name: [] for name, _, _ in programs}
    loads = []
    for run in range(args.runs):
        for name, path, window_name in programs:
            seconds, settled_seconds, rss = start_once(args.tool, path, window_name)
            times[name].append(seconds)
            settled[name].append(settled_seconds)
            memory[name].append(rss)
            loads.append(load_average())
        print("run %d  " % (run + 1) + "  ".join("%s %.3f s" % (name, times[name][-1]) for name, _, _ in programs),
              flush=True)

    print("\nstart to a painted window, %d runs each, fresh home (load average %.1f to %.1f):"
          % (args.runs, min(loads), max(loads)))
    for name, _, _ in programs:
        print("%-14s median %.3f s  min %.3f  max %.3f  settled %.3f s (max %.3f)  resident %.1f MiB"
              % (name, statistics.median(times[name]), min(times[name]), max(times[name]),
                 statistics.median(settled[name]), max(settled[name]), statistics.median(memory[name]) / 1024.0))
    empty = statistics.median(times["EmptyPlugin"])
    empty_rss = statistics.median(memory["EmptyPlugin"])
    for name, _, _ in programs[:-1]:
        print("%-14s %.2f x the empty plug-in's start-up (settled %.2f x), %.2f x its resident memory"
              % (name, statistics.median(times[name]) / empty,
                 statistics.median(settled[name]) / statistics.median(settled["EmptyPlugin"]),
                 statistics.median(memory[name]) / empty_rss))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
