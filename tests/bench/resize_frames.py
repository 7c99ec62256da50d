#!/usr/bin/env python3
"""Frame times of a live resize of the running program beside an empty stand-alone plug-in.

Each program runs in the current X display, which must hold a 3840 x 2160 window below the
program's menu bar (run this under xvfb-run with a screen of 3840 x 2200 or more). The probe
(SonvellaResizeFrames, tests/bench/linux/resize_frames.cpp) moves the window to the screen's corner
and resizes it step by step from 1280 x 720 to 3840 x 2160 (the editor's size; the program's window
is a menu bar taller), each time waiting until the window's new corner is painted: the time of one
frame of a live resize, each a change of the window's size that redraws the whole view. The program
shows its main view, signed in from a stored session; the empty plug-in's editor fills itself. The
programs take turns over several rounds, so that a change in the machine's load falls on both.
Prints median / p90 / p99 / max in milliseconds; figures only, nothing is asserted.

    xvfb-run -a -s "-screen 0 3840x2200x24" python3 tests/bench/resize_frames.py \\
        build/Sonvella_artefacts/Release/Standalone/Sonvella \\
        build/EmptyPlugin_artefacts/Release/Standalone/EmptyPlugin [--tool build/SonvellaResizeFrames]

--other LABEL=PATH measures a further build of the program in the same run (an older one, say).
"""
import argparse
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


def run_probe(tool, window, extra_height, steps, passes):
    command = [tool, "--window", str(window), "--from", "1280,720", "--to", "3840,2160",
               "--steps", str(steps), "--passes", str(passes), "--extra-height", str(extra_height)]
    result = subprocess.run(command, capture_output=True, text=True, check=False, timeout=120 + steps * passes * 5)
    if result.returncode != 0:
        raise RuntimeError("the probe failed: " + result.stderr.strip())
    lines = result.stdout.split()
    return [float(v) for v in lines if v != "timeout"], sum(1 for v in lines if v == "timeout")


def measure_program(program, tool, steps, passes):
    app = SONVELLA_APP_T(program)
    try:
        app.store_session("bench")
        app.start()
        app.wait_for_log("[boot] file logger -> ")

        def shows_main_view():
            shot = capture_painted(app, os.path.join(app.home, "main.png"))
            return near(app.design_pixel(shot, 78, 631), PLAY)
        wait_for(shows_main_view, what="the main view")
        figures = run_probe(tool, app.window, app.content_top, steps, passes)
        app.stop()
        return figures
    finally:
        app.close()


def measure_empty(program, tool, steps, passes):
    app = SONVELLA_APP_T(program, window_name="EmptyPlugin")
    try:
        app.start()
        capture_painted(app, os.path.join(app.home, "first-paint.png"))
        figures = run_probe(tool, app.window, 0, steps, passes)
        app.stop()
        return figures
    finally:
        app.close()


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, max(0, int(round(share * len(ordered))) - 1))]


def summary(name, figures, timeouts):
    if not figures:
        return "%-14s no frame was seen (%d timeouts)" % (name, timeouts), None
    values = {"median": statistics.median(figures), "p90": percentile(figures, 0.90),
              "p99": percentile(figures, 0.99), "max": max(figures)}
    text = "%-14s %4d frames  median %6.1f  p90 %6.1f  p99 %6.1f  max %6.1f ms" % (
        name, len(figures), values["median"], values["p90"], values["p99"], values["max"])
    if timeouts:
        text += "  (%d timeouts)" % timeouts
    return text, values


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("empty_program")
    parser.add_argument("--tool", default=os.path.join(ROOT, "build", "SonvellaResizeFrames"),
                        help="the probe (default build/SonvellaResizeFrames)")
    parser.add_argument("--steps", type=int, default=40, help="sizes from 1280 x 720 to 3840 x 2160 (default 40)")
    parser.add_argument("--passes", type=int, default=3, help="passes through the sizes in each round (default 3)")
    parser.add_argument("--rounds", type=int, default=2, help="turns of each program (default 2)")
    parser.add_argument("--other", action="append", default=[], metavar="LABEL=PATH",
                        help="a further build of the program to measure in the same run")
    args = parser.parse_args(argv[1:])

    programs = [("Sonvella", args.program, measure_program)]
    for other in args.other:
        label, _, path = other.partition("=")
        programs.append((label, path, measure_program))
    programs.append(("EmptyPlugin", args.empty_program, measure_empty))

    figures = {name: [] for name, _, _ in programs}
    timeouts = {name: 0 for name, _, _ in programs}
    loads = []
    for round_number in range(args.rounds):
        for name, path, measure in programs:
            values, missed = measure(path, args.tool, args.steps, args.passes)
            figures[name] += values
            timeouts[name] += missed
            loads.append(load_average())
            print("round %d  %s" % (round_number + 1, summary(name, values, missed)[0]), flush=True)

    print("\nresize frames, 1280 x 720 to 3840 x 2160 in %d steps, %d passes in each of %d rounds "
          "(load average %.1f to %.1f):" % (args.steps, args.passes, args.rounds, min(loads), max(loads)))
    results = {name: summary(name, figures[name], timeouts[name]) for name, _, _ in programs}
    for name, _, _ in programs:
        print(results[name][0])
    empty = results["EmptyPlugin"][1]
    for name, _, _ in programs[:-1]:
        values = results[name][1]
        if values is None or empty is None:
            continue
        print("%-14s median %.2f x, p99 %.2f x, max %.2f x the empty plug-in's"
              % (name, values["median"] / empty["median"], values["p99"] / empty["p99"], values["max"] / empty["max"]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
