// Click-to-screen latency as a user sees it: clicks with real X input events (XTest) and reads one
// pixel of the screen back (XGetImage) until it changes. The pointer rests on the target before the
// press and does not move again until the screen has changed: a click the program holds back until
// further input arrives stays unseen. Prints one line per click: the milliseconds to the change; or,
// when nothing changed within the stuck limit, "stuck" and the milliseconds to the change after a
// one-pixel move there and back (the move a hand would make), or "stuck lost" when even that showed
// nothing by the timeout. tests/bench/click_latency.py starts the programs and sums the figures up.
//
//   SonvellaClickLatency --probe X,Y --click X,Y [--click X,Y ...] [--clicks N]
//                        [--pause-ms MIN,MAX] [--stuck-ms S] [--timeout-ms T] [--seed S]
//
// Coordinates are the root window's. The clicks go to the --click points in turn; before each one
// the pointer rests there for a random pause, so the clicks fall at every phase of the program's
// timers and of the screen refresh.
#include "x_probe.h"

#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
using x_probe::CLOCK_T;
using x_probe::POINT_T;

struct OPTIONS_T
{
    POINT_T probe;
    std::vector<POINT_T> clicks;
    int count = 100;
    int pause_min_ms = 40;
    int pause_max_ms = 240;
    int stuck_ms = 1000;
    int timeout_ms = 3000;
    unsigned seed = 1;
};

std::optional<OPTIONS_T> parse_options (int argc, char** argv)
{
    OPTIONS_T options;
    bool has_probe = false;

    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        const auto pair = x_probe::parse_pair (value);

        if (name == "--probe" && pair)
        {
            options.probe = *pair;
            has_probe = true;
        }
        else if (name == "--click" && pair)
            options.clicks.push_back (*pair);
        else if (name == "--pause-ms" && pair && pair->x >= 0 && pair->y >= pair->x)
        {
            options.pause_min_ms = pair->x;
            options.pause_max_ms = pair->y;
        }
        else if (name == "--clicks")
            options.count = std::atoi (value);
        else if (name == "--stuck-ms")
            options.stuck_ms = std::atoi (value);
        else if (name == "--timeout-ms")
            options.timeout_ms = std::atoi (value);
        else if (name == "--seed")
            options.seed = (unsigned) std::strtoul (value, nullptr, 10);
        else
            return std::nullopt;
    }

    if (argc % 2 == 0 || ! has_probe || options.clicks.empty() || options.count <= 0 || options.stuck_ms <= 0
        || options.timeout_ms <= options.stuck_ms)
        return std::nullopt;

    return options;
}

// Presses and releases the left button at once, as a quick click does.
void click (Display* display)
{
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XFlush (display);
}
} // namespace

int main (int argc, char** argv)
{
    const auto options = parse_options (argc, argv);

    if (! options)
    {
        std::fprintf (stderr, "usage: %s --probe X,Y --click X,Y [--click X,Y ...] [--clicks N] "
                              "[--pause-ms MIN,MAX] [--stuck-ms S] [--timeout-ms T] [--seed S]\n",
                      argv[0]);
        return 2;
    }

    auto* display = x_probe::open_display();

    if (display == nullptr)
        return 1;

    int event_base = 0, error_base = 0, major = 0, minor = 0;

    if (! XTestQueryExtension (display, &event_base, &error_base, &major, &minor))
    {
        std::fprintf (stderr, "the X server has no XTest extension\n");
        return 1;
    }

    const auto root = DefaultRootWindow (display);
    std::mt19937 random (options->seed);
    std::uniform_int_distribution<int> pause_ms (options->pause_min_ms, options->pause_max_ms);

    for (int i = 0; i < options->count; ++i)
    {
        const auto target = options->clicks[(size_t) i % options->clicks.size()];
        XTestFakeMotionEvent (display, -1, target.x, target.y, CurrentTime);
        XSync (display, False);
        std::this_thread::sleep_for (std::chrono::milliseconds (pause_ms (random)));

        const auto before = x_probe::read_pixel (display, root, options->probe);
        const auto clicked = CLOCK_T::now();
        click (display);

        const auto changed_by = [&] (std::chrono::milliseconds limit) {
            return x_probe::wait_for_change (display, root, options->probe, before, clicked + limit);
        };

        if (const auto changed = changed_by (std::chrono::milliseconds (options->stuck_ms)))
        {
            std::printf ("%.3f\n", x_probe::milliseconds_between (clicked, changed->at));
        }
        else
        {
            // What a hand on the mouse does next: the pointer moves a little.
            XTestFakeMotionEvent (display, -1, target.x + 1, target.y, CurrentTime);
            XTestFakeMotionEvent (display, -1, target.x, target.y, CurrentTime);
            XFlush (display);

            if (const auto late = changed_by (std::chrono::milliseconds (options->timeout_ms)))
                std::printf ("stuck %.3f\n", x_probe::milliseconds_between (clicked, late->at));
            else
                std::printf ("stuck lost\n");
        }

        std::fflush (stdout);
    }

    XCloseDisplay (display);
    return 0;
}
