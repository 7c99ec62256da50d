/*
 * Holds every coordinate to ±COORDINATE_LIMIT, widening to 64 bits before each sum or difference,
 * so no client value or framework area can overflow an int on its way through.
 */
#include "platform/accessibility/linux/atspi_coordinates.h"

namespace sonvella
{
int held_coordinate (std::int64_t value)
{
    return (int) juce::jlimit (-COORDINATE_LIMIT, COORDINATE_LIMIT, value);
}

juce::Point<int> moved_point (std::int64_t x, std::int64_t y, juce::Point<int> offset)
{
    // Each input is held before the offset is added, and the sum is held again: x = 2147483647
    // with offset 10 becomes 16777216 + 10, then 16777216.
    return { held_coordinate (held_coordinate (x) + (std::int64_t) offset.x), held_coordinate (held_coordinate (y) + (std::int64_t) offset.y) };
}

juce::Rectangle<int> relative_area (juce::Rectangle<int> area, juce::Point<int> origin)
{
    return { held_coordinate ((std::int64_t) area.getX() - origin.x), held_coordinate ((std::int64_t) area.getY() - origin.y),
             held_coordinate (area.getWidth()), held_coordinate (area.getHeight()) };
}

juce::Point<int> logical_point (juce::Point<int> physical)
{
    return juce::Desktop::getInstance().getDisplays().physicalToLogical (moved_point (physical.x, physical.y, {}));
}
} // namespace sonvella
