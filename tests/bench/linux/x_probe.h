// What the X probes of the benchmarks share: the display, one pixel of the screen read back, and the
// wait for that pixel to change, which is how each of them sees the program's window painted.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <optional>

namespace x_probe
{
using CLOCK_T = std::chrono::steady_clock;

// A point of the root window, or a width and height.
struct POINT_T
{
    int x = 0;
    int y = 0;
};

struct PIXEL_CHANGE_T
{
    CLOCK_T::time_point at;
    unsigned long pixel = 0;
};

// "A,B": two whole numbers and nothing after them.
std::optional<POINT_T> parse_pair (const char* text);

// The default display, or nullptr once stderr has been told it cannot be opened.
Display* open_display();

// The pixel of the root window at the point, or ~0 when it cannot be read.
unsigned long read_pixel (Display* display, Window root, POINT_T point);

// Reads the pixel at the point every quarter of a millisecond until it differs from `before`: when
// it was seen changed and what it became, or nothing by the deadline.
std::optional<PIXEL_CHANGE_T> wait_for_change (Display* display, Window root, POINT_T point, unsigned long before,
                                               CLOCK_T::time_point deadline);

double milliseconds_between (CLOCK_T::time_point from, CLOCK_T::time_point to);
} // namespace x_probe
