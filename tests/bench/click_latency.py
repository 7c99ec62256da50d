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
import argparse
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from sonvella_driver import SONVELLA_APP_T, capture_painted, near, wait_for  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

PLAY = (68, 136, 255)          # the main view's play button, at design (78, 631)
MIXER_BUTTON = (1220, 40)      # "Mixer" on the main view
BACK_BUTTON = (56, 32)         # "< Back" on the mixer
HEADER_PROBE = (640, 30)       # the mixer's header bar; the main view's canvas there


def load_average():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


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


def run_probe(tool, probe, clicks, count, seed):
    command = [tool, "--probe", probe, "--clicks", str(count), "--seed", str(seed)]
    for point in clicks:
        command += ["--click", point]
    result = subprocess.run(command, capture_output=True, text=True, check=False, timeout=60 + count * 5)
    if result.returncode != 0:
        raise RuntimeError("the probe failed: " + result.stderr.strip())
    seen = CLICKS_T()
    for line in result.stdout.splitlines():
        words = line.split()
        if words[0] == "stuck":
            seen.stuck.append(None if words[1] == "lost" else float(words[1]))
        else:
            seen.times.append(float(words[0]))
    return seen


def measure_program(program, tool, count, seed):
    """Clicks "Mixer" and "< Back" in turn on the program's main view, signed in from a stored session."""
    app = SONVELLA_APP_T(program)
    try:
        app.store_session("bench")
        app.start()
        app.wait_for_log("[boot] file logger -> ")

        def shows_main_view():
            shot = capture_painted(app, os.path.join(app.home, "main.png"))
            return near(app.design_pixel(shot, 78, 631), PLAY)
        wait_for(shows_main_view, what="the main view")

        clicks = [on_screen(app, app.design_to_window(*MIXER_BUTTON)), on_screen(app, app.design_to_window(*BACK_BUTTON))]
        seen = run_probe(tool, on_screen(app, app.design_to_window(*HEADER_PROBE)), clicks, count, seed)
        changes = sum(1 for line in app.log_lines() if line.startswith("[mvp_view] active state -> "))
        if changes != count:
            print("  note: %d clicks, %d state changes logged" % (count, changes), file=sys.stderr)
        app.stop()
        return seen
    finally:
        app.close()


def measure_empty(program, tool, count, seed):
    """Clicks the empty plug-in's editor, which swaps its colour on every click."""
    app = SONVELLA_APP_T(program, window_name="EmptyPlugin")
    try:
        app.start()
        capture_painted(app, os.path.join(app.home, "first-paint.png"))
        _, _, width, height = app.geometry()
        click = on_screen(app, (width // 2, height // 2))
        seen = run_probe(tool, on_screen(app, (width // 4, height * 3 // 4)), [click], count, seed)
        app.stop()
        return seen
    finally:
        app.close()


def percentile(values, share):
    """The value below which `share` of the sorted values lie (nearest rank)."""
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, max(0, int(round(share * len(ordered))) - 1))]


def figures_of(seen):
    if not seen.times:
        return None
    return {"min": min(seen.times), "median": statistics.median(seen.times), "p90": percentile(seen.times, 0.90),
            "p99": percentile(seen.times, 0.99), "max": max(seen.times)}


def summary(name, seen):
    figures = figures_of(seen)
    stuck = "%d stuck" % len(seen.stuck)
    if seen.stuck:
        released = [t for t in seen.stuck if t is not None]
        stuck += " (%d shown after the pointer moved, %d never)" % (len(released), len(seen.stuck) - len(released))
    if figures is None:
        return "%-14s %5d clicks  %s, no other click was seen" % (name, seen.count(), stuck)
    return "%-14s %5d clicks  %s  min %6.1f  median %6.1f  p90 %6.1f  p99 %6.1f  max %6.1f ms" % (
        name, seen.count(), stuck, figures["min"], figures["median"], figures["p90"], figures["p99"], figures["max"])


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("empty_program")
    parser.add_argument("--tool", default=os.path.join(ROOT, "build", "SonvellaClickLatency"),
                        help="the probe (default build/SonvellaClickLatency)")
    parser.add_argument("--clicks", type=int, default=250, help="clicks on each program in each round (default 250)")
    parser.add_argument("--rounds", type=int, default=4, help="turns of each program (default 4)")
    parser.add_argument("--other", action="append", default=[], metavar="LABEL=PATH",
                        help="a further build of the program to measure in the same run")
    args = parser.parse_args(argv[1:])

    programs = [("Sonvella", args.program, measure_program)]
    for other in args.other:
        label, _, path = other.partition("=")
        programs.append((label, path, measure_program))
    programs.append(("EmptyPlugin", args.empty_program, measure_empty))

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
    empty = figures_of(seen["EmptyPlugin"])
    for name, _, _ in programs[:-1]:
        figures = figures_of(seen[name])
        if figures is None or empty is None:
            continue
        print("%-14s median %.2f x, p90 %.2f x, p99 %.2f x, max %.2f x the empty plug-in's"
              % (name, figures["median"] / empty["median"], figures["p90"] / empty["p90"],
                 figures["p99"] / empty["p99"], figures["max"] / empty["max"]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
