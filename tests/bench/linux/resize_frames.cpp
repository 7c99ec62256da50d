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
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

namespace
{
using CLOCK_T = std::chrono::steady_clock;

struct OPTIONS_T
{
    Window window = 0;
    int from_w = 1280, from_h = 720;
    int to_w = 3840, to_h = 2160;
    int steps = 40;
    int passes = 5;
    int extra_height = 0;
    int timeout_ms = 3000;
};

bool parse_pair (const char* text, int& a, int& b)
{
    char rest = 0;
    return std::sscanf (text, "%d,%d%c", &a, &b, &rest) == 2;
}

std::optional<OPTIONS_T> parse_options (int argc, char** argv)
{
    OPTIONS_T options;

    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string name = argv[i];
        const char* value = argv[i + 1];

        if (name == "--window")
            options.window = (Window) std::strtoul (value, nullptr, 0);
        else if (name == "--from" && parse_pair (value, options.from_w, options.from_h))
        {
        }
        else if (name == "--to" && parse_pair (value, options.to_w, options.to_h))
        {
        }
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
        || options.to_w <= options.from_w || options.to_h <= options.from_h)
        return std::nullopt;

    return options;
}

unsigned long read_pixel (Display* display, Window root, int x, int y)
{
    auto* image = XGetImage (display, root, x, y, 1, 1, AllPlanes, ZPixmap);

    if (image == nullptr)
        return ~0ul;

    const auto value = XGetPixel (image, 0, 0);
    XDestroyImage (image);
    return value;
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

    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        std::fprintf (stderr, "cannot open the X display\n");
        return 1;
    }

    const auto root = DefaultRootWindow (display);

    for (int pass = 0; pass < options->passes; ++pass)
    {
        XMoveResizeWindow (display, options->window, 0, 0, (unsigned) options->from_w,
                           (unsigned) (options->from_h + options->extra_height));
        XSync (display, False);
        // The shrunk window settles before the first step is timed.
        std::this_thread::sleep_for (std::chrono::milliseconds (500));

        for (int step = 1; step <= options->steps; ++step)
        {
            const auto w = options->from_w + (options->to_w - options->from_w) * step / options->steps;
            const auto h = options->from_h + (options->to_h - options->from_h) * step / options->steps;
            const auto corner_x = w - 2;
            const auto corner_y = h + options->extra_height - 2;
            const auto before = read_pixel (display, root, corner_x, corner_y);
            const auto asked = CLOCK_T::now();

            XResizeWindow (display, options->window, (unsigned) w, (unsigned) (h + options->extra_height));
            XFlush (display);

            const auto deadline = asked + std::chrono::milliseconds (options->timeout_ms);
            std::optional<CLOCK_T::time_point> painted;

            while (CLOCK_T::now() < deadline)
            {
                if (read_pixel (display, root, corner_x, corner_y) != before)
                {
                    painted = CLOCK_T::now();
                    break;
                }

                std::this_thread::sleep_for (std::chrono::microseconds (250));
            }

            if (painted)
                std::printf ("%.3f\n", std::chrono::duration<double, std::milli> (*painted - asked).count());
            else
                std::printf ("timeout\n");

            std::fflush (stdout);
        }
    }

    XCloseDisplay (display);
    return 0;
}
