"""What the benchmarks that measure the program beside the empty plug-in through an X probe share:
their command line (the two programs, the probe, further builds of the program), the programs
started and shown, the probe run, and its figures summed up. Each benchmark keeps its own
measurement and its own table."""
import argparse
import contextlib
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from sonvella_driver import SONVELLA_APP_T, capture_painted, near, wait_for  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

PLAY = (68, 136, 255)          # the main view's play button, at design (78, 631)


def load_average():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def argument_parser(description, tool):
    """The arguments every such benchmark takes first: the program, the empty plug-in and the probe,
    by default build/`tool`."""
    parser = argparse.ArgumentParser(description=description, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("empty_program")
    parser.add_argument("--tool", default=os.path.join(ROOT, "build", tool), help="the probe (default build/%s)" % tool)
    return parser


def parse_programs(parser, argv, own, empty):
    """Adds --other last and parses argv. Returns the arguments and the programs to take turns as
    (name, path, what), the program and each --other build with `own`, the empty plug-in last with
    `empty`."""
    parser.add_argument("--other", action="append", default=[], metavar="LABEL=PATH",
                        help="a further build of the program to measure in the same run")
    args = parser.parse_args(argv[1:])
    programs = [("Sonvella", args.program, own)]
    for other in args.other:
        label, _, path = other.partition("=")
        programs.append((label, path, own))
    programs.append(("EmptyPlugin", args.empty_program, empty))
    return args, programs


@contextlib.contextmanager
def main_view(program):
    """The program showing its main view, signed in from a stored session; stopped after the block."""
    app = SONVELLA_APP_T(program)
    try:
        app.store_session("bench")
        app.start()
        app.wait_for_log("[boot] file logger -> ")

        def shows_main_view():
            shot = capture_painted(app, os.path.join(app.home, "main.png"))
            return near(app.design_pixel(shot, 78, 631), PLAY)
        wait_for(shows_main_view, what="the main view")
        yield app
        app.stop()
    finally:
        app.close()


@contextlib.contextmanager
def empty_plugin(program):
    """The empty plug-in with its editor painted; stopped after the block."""
    app = SONVELLA_APP_T(program, window_name="EmptyPlugin")
    try:
        app.start()
        capture_painted(app, os.path.join(app.home, "first-paint.png"))
        yield app
        app.stop()
    finally:
        app.close()


def run_probe(command, timeout, env=None):
    """What the probe printed; a RuntimeError when it failed."""
    result = subprocess.run(command, capture_output=True, text=True, env=env, check=False, timeout=timeout)
    if result.returncode != 0:
        raise RuntimeError("the probe failed: " + (result.stderr.strip() or result.stdout.strip()))
    return result.stdout


def percentile(values, share):
    """The value below which `share` of the sorted values lie (nearest rank)."""
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, max(0, int(round(share * len(ordered))) - 1))]


def tail_figures(values):
    """min, median, p90, p99 and max of the values, or None when there are none."""
    if not values:
        return None
    return {"min": min(values), "median": statistics.median(values), "p90": percentile(values, 0.90),
            "p99": percentile(values, 0.99), "max": max(values)}
