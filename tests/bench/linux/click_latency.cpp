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
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
using CLOCK_T = std::chrono::steady_clock;

struct POINT_T
{
    int x = 0;
    int y = 0;
};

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

constexpr auto POLL_PAUSE = std::chrono::microseconds (250);

std::optional<std::pair<int, int>> parse_pair (const char* text)
{
    int a = 0;
    int b = 0;
    char rest = 0;

    if (std::sscanf (text, "%d,%d%c", &a, &b, &rest) != 2)
        return std::nullopt;

    return std::make_pair (a, b);
}

std::optional<OPTIONS_T> parse_options (int argc, char** argv)
{
    OPTIONS_T options;
    bool has_probe = false;

    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        const auto pair = parse_pair (value);

        if (name == "--probe" && pair)
        {
            options.probe = { pair->first, pair->second };
            has_probe = true;
        }
        else if (name == "--click" && pair)
            options.clicks.push_back ({ pair->first, pair->second });
        else if (name == "--pause-ms" && pair && pair->first >= 0 && pair->second >= pair->first)
        {
            options.pause_min_ms = pair->first;
            options.pause_max_ms = pair->second;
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

unsigned long read_pixel (Display* display, Window root, POINT_T point)
{
    auto* image = XGetImage (display, root, point.x, point.y, 1, 1, AllPlanes, ZPixmap);

    if (image == nullptr)
        return ~0ul;

    const auto value = XGetPixel (image, 0, 0);
    XDestroyImage (image);
    return value;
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

    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        std::fprintf (stderr, "cannot open the X display\n");
        return 1;
    }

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

        const auto before = read_pixel (display, root, options->probe);
        const auto clicked = CLOCK_T::now();
        click (display);

        const auto changed_by = [&] (CLOCK_T::time_point deadline) -> std::optional<CLOCK_T::time_point> {
            while (CLOCK_T::now() < deadline)
            {
                if (read_pixel (display, root, options->probe) != before)
                    return CLOCK_T::now();

                std::this_thread::sleep_for (POLL_PAUSE);
            }

            return std::nullopt;
        };

        const auto milliseconds = [&] (CLOCK_T::time_point changed) {
            return std::chrono::duration<double, std::milli> (changed - clicked).count();
        };

        if (const auto changed = changed_by (clicked + std::chrono::milliseconds (options->stuck_ms)))
        {
            std::printf ("%.3f\n", milliseconds (*changed));
        }
        else
        {
            // What a hand on the mouse does next: the pointer moves a little.
            XTestFakeMotionEvent (display, -1, target.x + 1, target.y, CurrentTime);
            XTestFakeMotionEvent (display, -1, target.x, target.y, CurrentTime);
            XFlush (display);

            if (const auto late = changed_by (clicked + std::chrono::milliseconds (options->timeout_ms)))
                std::printf ("stuck %.3f\n", milliseconds (*late));
            else
                std::printf ("stuck lost\n");
        }

        std::fflush (stdout);
    }

    XCloseDisplay (display);
    return 0;
}
