#include "shell/initial_window_bounds.h"

#include "shell/window_size.h"

#include <algorithm>
#include <cmath>

namespace sonvella
{
namespace
{
// The share of the screen a new window may take, each way.
constexpr double SCREEN_SHARE = 0.9;
} // namespace

juce::Rectangle<int> initial_window_bounds (juce::Rectangle<int> user_area)
{
    const auto room_width = std::floor (user_area.getWidth() * SCREEN_SHARE);
    const auto room_height = std::floor (user_area.getHeight() * SCREEN_SHARE) - MENU_BAR_HEIGHT;

    // The largest 16:9 editor that fits the room, at most the design's size. Where even the
    // smallest the limits allow does not fit at 16:9, the editor keeps the minimum height and takes
    // the room's width (at least the minimum): the view letterboxes the design inside it.
    auto height = std::min ({ static_cast<double> (WINDOW_INITIAL_HEIGHT), room_height, room_width / EDITOR_ASPECT_RATIO });
    height = std::max (height, static_cast<double> (WINDOW_MIN_HEIGHT));
    const auto editor_height = static_cast<int> (std::floor (height));
    const auto editor_width = std::min (static_cast<int> (std::round (editor_height * EDITOR_ASPECT_RATIO)),
                                        std::max (static_cast<int> (room_width), WINDOW_MIN_WIDTH));

    return user_area.withSizeKeepingCentre (editor_width, editor_height + MENU_BAR_HEIGHT);
}

double fitting_window_scale (double desktop_scale, juce::Rectangle<int> physical_user_area)
{
    const auto smallest_width = std::round (WINDOW_MIN_HEIGHT * EDITOR_ASPECT_RATIO);
    const auto smallest_height = static_cast<double> (WINDOW_MIN_HEIGHT + MENU_BAR_HEIGHT);
    const auto fitting = std::min (physical_user_area.getWidth() * SCREEN_SHARE / smallest_width,
                                   physical_user_area.getHeight() * SCREEN_SHARE / smallest_height);

    return std::max (1.0, std::min (desktop_scale, fitting));
}
} // namespace sonvella
