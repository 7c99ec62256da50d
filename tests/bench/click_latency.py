#!/usr/bin/env python3
"""Click-to-screen latency of the running program beside an empty stand-alone plug-in.

Each program runs in the current X display (run this under xvfb-run). The probe
(SonvellaClickLatency, tests/bench/linux/click_latency.cpp) clicks with real X input events and
reads one pixel of the screen back until it changes: on the program it clicks "Mixer" on the main
view and "< Back" on the mixer in turn and watches a pixel of the mixer's header bar; on the empty
plug-in, whose editor swaps its colour on every click, it clicks the editor and watches another of
its pixels. Before each click the pointer rests on the target for a random pause, so the clicks
fall at every phase of the programs' timers and of the screen refresh; between the press and the
change on the screen the pointer does not move. A click that shows nothing within a second is
stuck: it is counted apart (and released by a one-pixel move, as a hand would, so the next click
finds the state it expects). The programs take turns over several rounds, so that a change in the
machine's load falls on both. Prints the stuck clicks and min / median / p90 / p99 / max in
milliseconds of the others; figures only, nothing is asserted.

    xvfb-run -a -s "-screen 0 1920x1080x24" python3 tests/bench/click_latency.py \\
        build/Sonvella_artefacts/Release/Standalone/Sonvella \\
        build/EmptyPlugin_artefacts/Release/Standalone/EmptyPlugin [--tool build/SonvellaClickLatency]

--other LABEL=PATH measures a further build of the program in the same run (an older one, say).
"""
import sys

from x_bench import argument_parser, empty_plugin, load_average, main_view, parse_programs, run_probe, tail_figures

MIXER_BUTTON = (1220, 40)      # "Mixer" on the main view
BACK_BUTTON = (56, 32)         # "< Back" on the mixer
HEADER_PROBE = (640, 30)       # the mixer's header bar; the main view's canvas there


def on_screen(app, point):
    """A window point as a point of the root window (there is no window manager to move it)."""
    x, y, _, _ = app.geometry()
    return "%d,%d" % (x + point[0], y + point[1])


class CLICKS_T:
    """What the probe saw: the times of the clicks that showed within the stuck limit, and the
    clicks that did not (with how long they took once the pointer moved, or None when lost)."""

    def __init__(self):
        self.times = []
        self.stuck = []

    def add(self, other):
        self.times += other.times
        self.stuck += other.stuck

    def count(self):
        return len(self.times) + len(self.stuck)


def run_clicks(tool, probe, clicks, count, seed):
    command = [tool, "--probe", probe, "--clicks", str(count), "--seed", str(seed)]
    for point in clicks:
        command += ["--click", point]
    seen = CLICKS_T()
    for line in run_probe(command, timeout=60 + count * 5).splitlines():
        words = line.split()
        if words[0] == "stuck":
            seen.stuck.append(None if words[1] == "lost" else float(words[1]))
        else:
            seen.times.append(float(words[0]))
    return seen


def measure_program(program, tool, count, seed):
    """Clicks "Mixer" and "< Back" in turn on the program's main view, signed in from a stored session."""
    with main_view(program) as app:
        clicks = [on_screen(app, app.design_to_window(*MIXER_BUTTON)), on_screen(app, app.design_to_window(*BACK_BUTTON))]
        seen = run_clicks(tool, on_screen(app, app.design_to_window(*HEADER_PROBE)), clicks, count, seed)
        changes = sum(1 for line in app.log_lines() if line.startswith("[mvp_view] active state -> "))
        if changes != count:
            print("  note: %d clicks, %d state changes logged" % (count, changes), file=sys.stderr)
    return seen


def measure_empty(program, tool, count, seed):
    """Clicks the empty plug-in's editor, which swaps its colour on every click."""
    with empty_plugin(program) as app:
        _, _, width, height = app.geometry()
        click = on_screen(app, (width // 2, height // 2))
        seen = run_clicks(tool, on_screen(app, (width // 4, height * 3 // 4)), [click], count, seed)
    return seen


def summary(name, seen):
    figures = tail_figures(seen.times)
    stuck = "%d stuck" % len(seen.stuck)
    if seen.stuck:
        released = [t for t in seen.stuck if t is not None]
        stuck += " (%d shown after the pointer moved, %d never)" % (len(released), len(seen.stuck) - len(released))
    if figures is None:
        return "%-14s %5d clicks  %s, no other click was seen" % (name, seen.count(), stuck)
    return "%-14s %5d clicks  %s  min %6.1f  median %6.1f  p90 %6.1f  p99 %6.1f  max %6.1f ms" % (
        name, seen.count(), stuck, figures["min"], figures["median"], figures["p90"], figures["p99"], figures["max"])


def main(argv):
    parser = argument_parser(__doc__, "SonvellaClickLatency")
    parser.add_argument("--clicks", type=int, default=250, help="clicks on each program in each round (default 250)")
    parser.add_argument("--rounds", type=int, default=4, help="turns of each program (default 4)")
    args, programs = parse_programs(parser, argv, measure_program, measure_empty)

    seen = {name: CLICKS_T() for name, _, _ in programs}
    loads = []
    for round_number in range(args.rounds):
        for name, path, measure in programs:
            round_seen = measure(path, args.tool, args.clicks, seed=round_number + 1)
            seen[name].add(round_seen)
            loads.append(load_average())
            print("round %d  %s" % (round_number + 1, summary(name, round_seen)), flush=True)

    print("\nclick to screen, %d rounds of %d clicks; stuck: nothing on the screen within 1 s "
          "(load average %.1f to %.1f):" % (args.rounds, args.clicks, min(loads), max(loads)))
    for name, _, _ in programs:
        print(summary(name, seen[name]))
    empty = tail_figures(seen["EmptyPlugin"].times)
    for name, _, _ in programs[:-1]:
        figures = tail_figures(seen[name].times)
        if figures is None or empty is None:
            continue
        print("%-14s median %.2f x, p90 %.2f x, p99 %.2f x, max %.2f x the empty plug-in's"
              % (name, figures["median"] / empty["median"], figures["p90"] / empty["p90"],
                 figures["p99"] / empty["p99"], figures["max"] / empty["max"]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
