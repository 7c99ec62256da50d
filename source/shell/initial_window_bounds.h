// Where the program's window first opens on a screen: the design's 1280 x 720 below the menu bar,
// made smaller (keeping 16:9) where the screen has no room for it, and centred; and the scale it is
// drawn at where the desktop's would make even its smallest size larger than the screen.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace sonvella
{
// The window's bounds, menu bar included, centred in `user_area` (a display's area without its
// panels). The editor takes at most 90 % of the area's width and height, so that a window
// manager's frame still fits, keeping 16:9 while the window's limits allow it and never going below
// them.
juce::Rectangle<int> initial_window_bounds (juce::Rectangle<int> user_area);

// The scale the window is drawn at on a screen whose area without its panels is `physical_user_area`
// pixels: the desktop's, or where even the smallest window (the editor's minimum at 16:9 below the
// menu bar) would not fit the share of that area a new window may take at it, the largest scale at
// which it does, and never below 1.
double fitting_window_scale (double desktop_scale, juce::Rectangle<int> physical_user_area);
} // namespace sonvella
