// Where the program's window first opens on a screen: the design's 1280 x 720 below the menu bar,
// made smaller (keeping 16:9) where the screen has no room for it, and centred.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace sonvella
{
// The window's bounds, menu bar included, centred in `user_area` (a display's area without its
// panels). The editor takes at most 90 % of the area's width and height, so that a window
// manager's frame still fits, keeping 16:9 while the window's limits allow it and never going below
// them.
juce::Rectangle<int> initial_window_bounds (juce::Rectangle<int> user_area);
} // namespace sonvella
