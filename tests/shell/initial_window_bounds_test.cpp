#include "shell/initial_window_bounds.h"

#include <gtest/gtest.h>

namespace sonvella
{
TEST (INITIAL_WINDOW_BOUNDS, TheDesignsSizeWhereItFitsSmallerWhereNotAlwaysCentred)
{
    struct CASE
    {
        juce::Rectangle<int> user_area;
        juce::Rectangle<int> expected;
    };
    const CASE cases[] = {
        // Room for 1280 x 720 below the menu bar: the design's size.
        { { 0, 0, 1920, 1080 }, { 320, 168, 1280, 744 } },
        { { 0, 0, 3840, 2160 }, { 1280, 708, 1280, 744 } },
        // A panel on top and a second screen to the right: centred in what is left of this one.
        { { 1920, 32, 1920, 1048 }, { 2240, 184, 1280, 744 } },
        // A laptop's screen: 90 % of its height, 16:9.
        { { 0, 0, 1366, 768 }, { 90, 38, 1186, 691 } },
        { { 0, 0, 1024, 600 }, { 53, 30, 917, 540 } },
    };

    for (const auto& c : cases)
    {
        const auto bounds = initial_window_bounds (c.user_area);
        EXPECT_EQ (bounds, c.expected) << c.user_area.toString() << " gave " << bounds.toString();
        EXPECT_NEAR ((double) bounds.getWidth() / (bounds.getHeight() - 24), 16.0 / 9.0, 0.002);
    }

    // Too small for the smallest 16:9 editor the limits allow (853 x 480): the minimum height at the
    // width there is room for, which the view letterboxes; and never below the limits.
    EXPECT_EQ (initial_window_bounds ({ 0, 0, 800, 600 }), juce::Rectangle<int> (40, 48, 720, 504));
    EXPECT_EQ (initial_window_bounds ({ 0, 0, 640, 480 }), juce::Rectangle<int> (0, -12, 640, 504));
}
} // namespace sonvella
