// Click-to-screen latency as a user sees it: clicks with real X input events (XTest) and reads one
// pixel of the screen back (XGetImage) until it changes. Prints one figure per click, in
// milliseconds, or "timeout" when the pixel did not change; tests/bench/click_latency.py starts
// the programs and sums the figures up.
//
//   SonvellaClickLatency --probe X,Y --click X,Y [--click X,Y ...] [--clicks N]
//                        [--pause-ms MIN,MAX] [--timeout-ms T] [--seed S]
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
        else if (name == "--timeout-ms")
            options.timeout_ms = std::atoi (value);
        else if (name == "--seed")
            options.seed = (unsigned) std::strtoul (value, nullptr, 10);
        else
            return std::nullopt;
    }

    if (argc % 2 == 0 || ! has_probe || options.clicks.empty() || options.count <= 0 || options.timeout_ms <= 0)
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
                              "[--pause-ms MIN,MAX] [--timeout-ms T] [--seed S]\n", argv[0]);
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

        const auto deadline = clicked + std::chrono::milliseconds (options->timeout_ms);
        std::optional<CLOCK_T::time_point> changed;

        while (CLOCK_T::now() < deadline)
        {
            if (read_pixel (display, root, options->probe) != before)
            {
                changed = CLOCK_T::now();
                break;
            }

            std::this_thread::sleep_for (POLL_PAUSE);
        }

        if (changed)
            std::printf ("%.3f\n", std::chrono::duration<double, std::milli> (*changed - clicked).count());
        else
            std::printf ("timeout\n");

        std::fflush (stdout);
    }

    XCloseDisplay (display);
    return 0;
}
