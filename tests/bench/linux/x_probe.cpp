/*
 * Implements the shared X probe helpers: parsing "A,B" pairs, opening the default display, reading
 * one root-window pixel with XGetImage, and polling that pixel until it changes or a deadline
 * passes; wait_for_change is built on read_pixel and times with the steady clock.
 */
#include "x_probe.h"

#include <X11/Xutil.h>

#include <cstdio>
#include <thread>

namespace x_probe
{
std::optional<POINT_T> parse_pair (const char* text)
{
    POINT_T pair;
    char rest = 0;

    // The trailing %c catches anything after the second number: "3,4x" fills rest, sscanf returns
    // 3, and the text is rejected.
    if (std::sscanf (text, "%d,%d%c", &pair.x, &pair.y, &rest) != 2)
        return std::nullopt;

    return pair;
}

Display* open_display()
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        std::fprintf (stderr, "cannot open the X display\n");

    return display;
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

std::optional<PIXEL_CHANGE_T> wait_for_change (Display* display, Window root, POINT_T point, unsigned long before,
                                               CLOCK_T::time_point deadline)
{
    while (CLOCK_T::now() < deadline)
    {
        if (const auto pixel = read_pixel (display, root, point); pixel != before)
            return PIXEL_CHANGE_T { CLOCK_T::now(), pixel };

        std::this_thread::sleep_for (std::chrono::microseconds (250));
    }

    return std::nullopt;
}

double milliseconds_between (CLOCK_T::time_point from, CLOCK_T::time_point to)
{
    return std::chrono::duration<double, std::milli> (to - from).count();
}
} // namespace x_probe
