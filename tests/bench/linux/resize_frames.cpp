// Frame times of a window resized step by step, as a user sees them: moves the window to the screen's
// corner, then asks the X server for each size in turn and reads one pixel of the screen back (the
// window's new bottom-right corner, which the server leaves as it was until the program paints it)
// until it changes. Prints one line per step: the milliseconds from the request to the painted
// corner, or "timeout". tests/bench/resize_frames.py starts the programs and sums the figures up.
//
//   SonvellaResizeFrames --window ID --from W,H --to W,H [--steps N] [--passes P]
//                        [--extra-height E] [--timeout-ms T]
//
// Each pass starts at the --from size and grows to the --to size in N equal steps; the window is
// E pixels taller than each size (a menu bar above the editor).
#include "x_probe.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

namespace
{
using x_probe::CLOCK_T;
using x_probe::POINT_T;

struct OPTIONS_T
{
    Window window = 0;
    POINT_T from { 1280, 720 };
    POINT_T to { 3840, 2160 };
    int steps = 40;
    int passes = 5;
    int extra_height = 0;
    int timeout_ms = 3000;
};

std::optional<OPTIONS_T> parse_options (int argc, char** argv)
{
    OPTIONS_T options;

    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        const auto pair = x_probe::parse_pair (value);

        if (name == "--window")
            options.window = (Window) std::strtoul (value, nullptr, 0);
        else if (name == "--from" && pair)
            options.from = *pair;
        else if (name == "--to" && pair)
            options.to = *pair;
        else if (name == "--steps")
            options.steps = std::atoi (value);
        else if (name == "--passes")
            options.passes = std::atoi (value);
        else if (name == "--extra-height")
            options.extra_height = std::atoi (value);
        else if (name == "--timeout-ms")
            options.timeout_ms = std::atoi (value);
        else
            return std::nullopt;
    }

    if (argc % 2 == 0 || options.window == 0 || options.steps <= 0 || options.passes <= 0 || options.timeout_ms <= 0
        || options.to.x <= options.from.x || options.to.y <= options.from.y)
        return std::nullopt;

    return options;
}
} // namespace

int main (int argc, char** argv)
{
    const auto options = parse_options (argc, argv);

    if (! options)
    {
        std::fprintf (stderr, "usage: %s --window ID --from W,H --to W,H [--steps N] [--passes P] "
                              "[--extra-height E] [--timeout-ms T]\n",
                      argv[0]);
        return 2;
    }

    auto* display = x_probe::open_display();

    if (display == nullptr)
        return 1;

    const auto root = DefaultRootWindow (display);

    for (int pass = 0; pass < options->passes; ++pass)
    {
        XMoveResizeWindow (display, options->window, 0, 0, (unsigned) options->from.x,
                           (unsigned) (options->from.y + options->extra_height));
        XSync (display, False);
        // The shrunk window settles before the first step is timed.
        std::this_thread::sleep_for (std::chrono::milliseconds (500));

        for (int step = 1; step <= options->steps; ++step)
        {
            const auto w = options->from.x + (options->to.x - options->from.x) * step / options->steps;
            const auto h = options->from.y + (options->to.y - options->from.y) * step / options->steps;
            const POINT_T corner { w - 2, h + options->extra_height - 2 };
            const auto before = x_probe::read_pixel (display, root, corner);
            const auto asked = CLOCK_T::now();

            XResizeWindow (display, options->window, (unsigned) w, (unsigned) (h + options->extra_height));
            XFlush (display);

            const auto deadline = asked + std::chrono::milliseconds (options->timeout_ms);

            if (const auto painted = x_probe::wait_for_change (display, root, corner, before, deadline))
                std::printf ("%.3f\n", x_probe::milliseconds_between (asked, painted->at));
            else
                std::printf ("timeout\n");

            std::fflush (stdout);
        }
    }

    XCloseDisplay (display);
    return 0;
}
