// Where a client's numbers meet the program's coordinates: every sum is taken in 64 bits and then
// held to a range far wider than any screen yet small enough that the framework's scaling between
// logical and physical pixels (in float) stays exact and in range. Nothing a client sends can
// overflow an int on its way to a component.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace sonvella
{
// Coordinates are held to [-COORDINATE_LIMIT, COORDINATE_LIMIT].
inline constexpr std::int64_t COORDINATE_LIMIT = 1 << 24;

int held_coordinate (std::int64_t value);

// A client's point moved by `offset`, held to the range.
juce::Point<int> moved_point (std::int64_t x, std::int64_t y, juce::Point<int> offset);

// An area relative to `origin` (its position less the origin's), held to the range.
juce::Rectangle<int> relative_area (juce::Rectangle<int> area, juce::Point<int> origin);

// Physical pixels of the screen to the framework's logical ones, for a point held to the range.
juce::Point<int> logical_point (juce::Point<int> physical);
} // namespace sonvella
