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
import sys

from x_bench import argument_parser, empty_plugin, load_average, main_view, parse_programs, run_probe, tail_figures


def run_resizes(tool, window, extra_height, steps, passes):
    command = [tool, "--window", str(window), "--from", "1280,720", "--to", "3840,2160",
               "--steps", str(steps), "--passes", str(passes), "--extra-height", str(extra_height)]
    lines = run_probe(command, timeout=120 + steps * passes * 5).split()
    return [float(v) for v in lines if v != "timeout"], sum(1 for v in lines if v == "timeout")


def measure_program(program, tool, steps, passes):
    with main_view(program) as app:
        figures = run_resizes(tool, app.window, app.content_top, steps, passes)
    return figures


def measure_empty(program, tool, steps, passes):
    with empty_plugin(program) as app:
        figures = run_resizes(tool, app.window, 0, steps, passes)
    return figures


def summary(name, figures, timeouts):
    values = tail_figures(figures)
    if values is None:
        return "%-14s no frame was seen (%d timeouts)" % (name, timeouts), None
    text = "%-14s %4d frames  median %6.1f  p90 %6.1f  p99 %6.1f  max %6.1f ms" % (
        name, len(figures), values["median"], values["p90"], values["p99"], values["max"])
    if timeouts:
        text += "  (%d timeouts)" % timeouts
    return text, values


def main(argv):
    parser = argument_parser(__doc__, "SonvellaResizeFrames")
    parser.add_argument("--steps", type=int, default=40, help="sizes from 1280 x 720 to 3840 x 2160 (default 40)")
    parser.add_argument("--passes", type=int, default=3, help="passes through the sizes in each round (default 3)")
    parser.add_argument("--rounds", type=int, default=2, help="turns of each program (default 2)")
    args, programs = parse_programs(parser, argv, measure_program, measure_empty)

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
