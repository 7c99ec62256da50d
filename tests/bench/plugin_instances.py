#!/usr/bin/env python3
"""Many plug-in instances in one host, beside the empty JUCE plug-in built the same way (the VST3 and
LV2 yardsticks of cmake/benchmarks.cmake), measured in the same run. Figures, never pass or fail.

1. In the tests' own host (SonvellaInstanceHost, on the framework's VST3PluginFormat and
   LV2PluginFormat, tests/hosts/instance_host.cpp), for each format and plug-in: the time to make
   an instance (the first one, which loads the library, and the median of 20 made, each prepared for
   48 kHz and 64 frames and run for one block, and removed again) and to open its editor at its own
   size until its first picture is on the screen (median of the same 20): "alone", as the only
   instance, which the host makes with the plug-in's library and framework started afresh; and
   "beside" 16 instances (median of those 16) and 4 editors (896 x 504) kept; the memory each further
   instance costs without an editor (16 kept: resident memory from /proc/self/status, and the heap
   the process has in use); and the memory each further editor costs (4 kept open side by side at
   896 x 504) as its first picture shows and once it has idled 3.5 s (the framework lets a
   window's paint buffer go after 3 s).
2. In Ardour 7 headless, where installed (ardour7-lua on its Dummy back-end, tests/hosts/ardour):
   resident memory and time per instance, 16 instances added to a track and removed, 4 rounds. The
   mean time to add includes each round's first instance, which starts the framework again (the
   round before removed every instance, and with the last one the framework shuts down); the
   median is an instance's own.
3. In jalv at 64 frames: both LV2 plug-ins run side by side in two jalv processes on one private
   jackd (dummy driver, 48 kHz, 64-frame periods) for --seconds; each jalv's own JACK process
   callback, with the plug-in inside, is timed by the audio tests' preloaded watch
   (tests/audio/audio_callback_watch.cpp): p50, p99, p99.9, worst, and how many took over 1 ms.

Timing figures move with the machine's load (printed with them): take them on a quiet machine and
run twice. Memory figures do not.

    cmake --build build --target Sonvella_VST3 Sonvella_LV2 EmptyPlugin_VST3 EmptyPlugin_LV2 \\
        SonvellaInstanceHost SonvellaAudioCallbackWatch
    xvfb-run -a -s "-screen 0 1920x1080x24" python3 tests/bench/plugin_instances.py [--build build] \\
        [--runs 3] [--seconds 60] [--skip host,ardour,jalv] [--other LABEL=FOLDER]

--other measures the plug-ins of another build (an older one, say: its Sonvella.vst3 and
Sonvella.lv2 copied into FOLDER) in the host beside them.
"""
import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
for folder in ("hosts", "audio", "e2e"):
    sys.path.insert(0, os.path.join(HERE, "..", folder))

from instance_host import INSTANCE_HOST_T, figures  # noqa: E402
from jack_session import JACK_SERVER_T, read_watch_report, watch_env  # noqa: E402
from x_bench import load_average  # noqa: E402
from sonvella_driver import wait_for  # noqa: E402

INSTANCES = 16
EDITORS = 4
EDITOR_SIZE = "896x504"
# Instances made and removed, each with its editor opened and closed, for the times.
CYCLES = 20
ARDOUR_ROUNDS = 4
LV2_URIS = {"Sonvella": "https://sonvella.app/plugins/sonvella", "EmptyPlugin": "https://sonvella.app/plugins/empty-yardstick"}
FORMATS = ("VST3", "LV2")
PLUGINS = ("Sonvella", "EmptyPlugin")


def bundles(build):
    """{(format, plug-in): bundle folder}."""
    return {(f, p): os.path.join(build, "%s_artefacts" % p, "Release", f, "%s.%s" % (p, f.lower()))
            for f in FORMATS for p in PLUGINS}


def private_env(home):
    env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "LV2_", "VST"))}
    env["HOME"] = home
    return env


def host_run(host, plugin_format, bundle, folder, command, last):
    """One run of the host; returns its figures."""
    home = tempfile.mkdtemp(prefix="home_", dir=folder)
    run = INSTANCE_HOST_T(host, plugin_format, bundle, command, private_env(home), os.path.join(home, "host.log"))
    try:
        lines = run.read_until(last)
        if last == "ready":
            run.quit()
        return figures(lines)
    finally:
        run.close()


def summarise_host(result, cycles):
    """The figures of one host run of each kind: first_ms, instance_ms and editor_ms (an instance
    made, its editor opened at its own size, and removed, again and again), instance rss and heap kB
    (16 kept), editor kB as shown and idle (rss, heap; 4 kept side by side)."""
    start, instances, editors = result["start"], result["instance"], result["editor"]
    last = instances[-1]
    before = [last] + [{"rss": e["rss"], "heap": e["heap"]} for e in editors[:-1]]
    return {
        "first_ms": result["first"]["ms"],
        "instance_ms": statistics.median(c["instance_ms"] for c in cycles["cycle"]),
        "instance_beside_ms": statistics.median(i["ms"] for i in instances),
        "instance_rss": (last["rss"] - start["rss"]) / len(instances),
        "instance_heap": (last["heap"] - start["heap"]) / len(instances),
        "editor_ms": statistics.median(c["editor_ms"] for c in cycles["cycle"]),
        "editor_beside_ms": statistics.median(e["ms"] for e in editors),
        "editor_shown_rss": statistics.mean(e["shown_rss"] - b["rss"] for e, b in zip(editors, before)),
        "editor_shown_heap": statistics.mean(e["shown_heap"] - b["heap"] for e, b in zip(editors, before)),
        "editor_idle_rss": (editors[-1]["rss"] - last["rss"]) / len(editors),
        "editor_idle_heap": (editors[-1]["heap"] - last["heap"]) / len(editors),
    }


HOST_COLUMNS = (("first_ms", "first ms", "%.1f"), ("instance_ms", "ms/inst alone", "%.2f"),
                ("instance_beside_ms", "beside", "%.2f"),
                ("instance_rss", "kB/inst rss", "%.0f"), ("instance_heap", "kB/inst heap", "%.0f"),
                ("editor_ms", "editor ms alone", "%.1f"), ("editor_beside_ms", "beside", "%.1f"),
                ("editor_shown_rss", "kB/ed shown rss", "%.0f"),
                ("editor_shown_heap", "shown heap", "%.0f"), ("editor_idle_rss", "kB/ed idle rss", "%.0f"),
                ("editor_idle_heap", "idle heap", "%.0f"))


def bench_host(args, paths, folder):
    print("\n== The tests' host (the framework's hosting classes): %d instances, then %d editors at %s; "
          "medians of %d runs" % (INSTANCES, EDITORS, EDITOR_SIZE, args.runs), flush=True)
    # Further builds of the program, measured beside them.
    paths = dict(paths)
    for other in args.other:
        label, _, bundle_folder = other.partition("=")
        for plugin_format in FORMATS:
            bundle = os.path.join(bundle_folder, "Sonvella." + plugin_format.lower())
            if os.path.isdir(bundle):
                paths[(plugin_format, label)] = bundle
    runs = {key: [] for key in paths}
    loads = []
    for run in range(args.runs):
        for key in paths:
            loads.append(load_average())
            kept = host_run(args.host, key[0], paths[key], folder, ["instances", INSTANCES, EDITORS, EDITOR_SIZE], "ready")
            cycles = host_run(args.host, key[0], paths[key], folder, ["cycles", CYCLES, 1], "done")
            runs[key].append(summarise_host(kept, cycles))
        print("run %d done (load %.2f)" % (run + 1, loads[-1]), flush=True)
    print("%-5s %-12s " % ("", "") + " ".join("%15s" % title for _, title, _ in HOST_COLUMNS))
    medians = {}
    for key in paths:
        medians[key] = {name: statistics.median(r[name] for r in runs[key]) for name, _, _ in HOST_COLUMNS}
        print("%-5s %-12s " % key + " ".join("%15s" % (fmt % medians[key][name]) for name, _, fmt in HOST_COLUMNS))
    for own_key in paths:
        if own_key[1] == "EmptyPlugin":
            continue
        own, empty = medians[own_key], medians[(own_key[0], "EmptyPlugin")]
        print("%-5s %-12s " % (own_key[0], own_key[1][:5] + " x empty") + " ".join(
            "%15s" % ("%.2f" % (own[name] / empty[name]) if abs(empty[name]) > 1e-9 else "-") for name, _, _ in HOST_COLUMNS))
    print("load average during the runs: %.2f to %.2f" % (min(loads), max(loads)), flush=True)


def bench_ardour(args, paths, folder):
    from ardour_session import ARDOUR_T, fields, resident_figures
    os.makedirs(os.path.join(folder, "ardour"))
    ardour = ARDOUR_T(os.path.join(folder, "ardour"), lv2_bundles=[paths[("LV2", p)] for p in PLUGINS],
                      vst3_bundles=[paths[("VST3", p)] for p in PLUGINS])
    if ardour.unavailable:
        print("\n== Ardour 7: skipped (%s)" % ardour.unavailable)
        return
    print("\n== Ardour 7 headless (ardour7-lua, Dummy back-end): %d instances added to a track and removed, %d rounds"
          % (INSTANCES, ARDOUR_ROUNDS), flush=True)
    print("%-5s %-12s %9s %16s %16s %12s %9s %9s %6s" % ("", "", "start kB", "kB/inst round 1", "kB/inst later",
                                                       "median ms/add", "ms/add", "ms/remove", "load"))
    for plugin_format in FORMATS:
        for plugin in PLUGINS:
            plugin_id = LV2_URIS[plugin] if plugin_format == "LV2" else plugin
            load = load_average()
            session = ardour.new_session("%s_%s" % (plugin_format.lower(), plugin.lower()), 48000)
            output = ardour.lua("instances.lua", session, os.path.basename(session), plugin_format, plugin_id,
                                INSTANCES, ARDOUR_ROUNDS, last_line="done")
            f = resident_figures(output)
            first = (f["added"][0] - f["start"]) / INSTANCES
            later = sum(a - r for a, r in zip(f["added"][1:], f["removed"])) / ((ARDOUR_ROUNDS - 1) * INSTANCES)
            each = [float(ms) for words in fields(output, "each") for ms in words[1:]]
            print("%-5s %-12s %9d %16.0f %16.0f %12.2f %9.2f %9.2f %6.2f" % (
                plugin_format, plugin, f["start"], first, later, statistics.median(each),
                sum(f["add_ms"]) / (ARDOUR_ROUNDS * INSTANCES), sum(f["remove_ms"]) / (ARDOUR_ROUNDS * INSTANCES), load),
                flush=True)


def over_ms(report, ms):
    return sum(count for bin_us, count in report["histogram_us"].items() if int(bin_us) >= ms * 1000)


def bench_jalv(args, paths, folder):
    if shutil.which("jalv") is None:
        print("\n== jalv: skipped (jalv is not installed)")
        return
    server = JACK_SERVER_T(folder)
    if server.unavailable:
        print("\n== jalv: skipped (%s)" % server.unavailable)
        return
    print("\n== jalv -x on a private jackd (dummy, 48 kHz, 64 frames: %.2f ms a period), both LV2 plug-ins side by "
          "side for %d s; jalv's own process callback with the plug-in inside, in microseconds"
          % (64 * 1000.0 / 48000, args.seconds), flush=True)
    lv2_path = os.path.join(folder, "lv2")
    os.makedirs(lv2_path)
    for plugin in PLUGINS:
        os.symlink(os.path.abspath(paths[("LV2", plugin)]), os.path.join(lv2_path, os.path.basename(paths[("LV2", plugin)])))
    processes = {}
    try:
        load_before = load_average()
        for plugin in PLUGINS:
            home = tempfile.mkdtemp(prefix="jalv_", dir=folder)
            env = dict(private_env(home), LV2_PATH=lv2_path, **server.env,
                       **watch_env(args.watch, os.path.join(home, "watch")))
            log = open(os.path.join(home, "jalv.log"), "w")
            process = subprocess.Popen(["jalv", "-x", "-n", "bench_" + plugin.lower(), LV2_URIS[plugin]], env=env,
                                       cwd=home, stdin=subprocess.PIPE, stdout=log, stderr=subprocess.STDOUT)
            processes[plugin] = (process, home, log)
        for plugin, (process, home, _) in processes.items():
            wait_for(lambda: process.poll() is not None
                     or "bench_%s:audio_out_2" % plugin.lower() in server.connections(), what="jalv's ports")
            if process.poll() is not None:
                raise RuntimeError("jalv ended: " + open(os.path.join(home, "jalv.log")).read())
        time.sleep(args.seconds)
        load_after = load_average()
        reports = {}
        for plugin, (process, home, log) in processes.items():
            process.send_signal(signal.SIGTERM)
            process.wait(timeout=60)
            reports[plugin] = read_watch_report(os.path.join(home, "watch"), process.pid)
    finally:
        for process, _, log in processes.values():
            if process.poll() is None:
                process.kill()
                process.wait()
            log.close()
        server.close()
    print("%-12s %10s %6s %6s %7s %9s %9s" % ("", "callbacks", "p50", "p99", "p99.9", "worst", "> 1 ms"))
    for plugin in PLUGINS:
        r = reports[plugin]
        print("%-12s %10d %6.0f %6.0f %7.0f %9.0f %9d" % (plugin, r["callbacks"], r["p50_us"], r["p99_us"], r["p999_us"],
                                                        r["worst_us"], over_ms(r, 1)))
    print("server xruns logged: %d; load average %.2f before, %.2f after" % (len(server.xrun_lines()), load_before,
                                                                           load_after), flush=True)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(reports, f)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="the build folder (default build/)")
    parser.add_argument("--runs", type=int, default=3, help="runs of the host's figures (default 3)")
    parser.add_argument("--seconds", type=int, default=60, help="how long jalv runs (default 60)")
    parser.add_argument("--skip", default="", help="parts to leave out: host, ardour, jalv (comma-separated)")
    parser.add_argument("--json", help="write jalv's callback reports here")
    parser.add_argument("--other", action="append", default=[], metavar="LABEL=FOLDER",
                        help="a further build's Sonvella.vst3 and Sonvella.lv2 in FOLDER, measured in the host beside them")
    args = parser.parse_args(argv[1:])
    args.host = os.path.join(args.build, "SonvellaInstanceHost_artefacts", "Release", "SonvellaInstanceHost")
    args.watch = os.path.join(args.build, "libSonvellaAudioCallbackWatch.so")
    skip = set(filter(None, args.skip.split(",")))
    paths = bundles(args.build)
    missing = [p for p in list(paths.values()) + [args.host, args.watch] if not os.path.exists(p)]
    if missing:
        sys.exit("build these first (see the usage above): " + ", ".join(missing))
    print("load average at the start: %.2f" % load_average())
    with tempfile.TemporaryDirectory(prefix="sonvella_instances_bench_") as folder:
        if "host" not in skip:
            bench_host(args, paths, folder)
        if "ardour" not in skip:
            bench_ardour(args, paths, folder)
        if "jalv" not in skip:
            bench_jalv(args, paths, folder)


if __name__ == "__main__":
    main(sys.argv)
