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

TEST (INITIAL_WINDOW_BOUNDS, TheDesktopsScaleWhereTheWindowFitsElseTheLargestThatDoes)
{
    struct CASE
    {
        double desktop_scale;
        juce::Rectangle<int> physical_area;
        double expected;
    };
    const CASE cases[] = {
        { 1.0, { 0, 0, 1920, 1080 }, 1.0 },
        { 2.0, { 0, 0, 3840, 2160 }, 2.0 },
        { 8.0, { 0, 0, 10240, 6000 }, 8.0 },
        // The smallest window is 853 x 504: held by the height, 90 % of 1080 / 504.
        { 8.0, { 0, 0, 1920, 1080 }, 972.0 / 504.0 },
        { 3.0, { 0, 30, 1366, 738 }, 0.9 * 738 / 504.0 },
        // Held by the width on a narrow screen.
        { 4.0, { 0, 0, 1080, 1920 }, 972.0 / 853.0 },
        // Never below 1, even where nothing fits.
        { 4.0, { 0, 0, 800, 600 }, 1.0 },
    };

    for (const auto& c : cases)
    {
        const auto scale = fitting_window_scale (c.desktop_scale, c.physical_area);
        EXPECT_NEAR (scale, c.expected, 1e-9) << c.desktop_scale << " on " << c.physical_area.toString();

        // The first window at that scale, in the screen's pixels, is on the screen.
        const auto logical_area = (c.physical_area.toDouble() / scale).toNearestInt();
        const auto window = (initial_window_bounds (logical_area).toDouble() * scale).toNearestInt();
        if (c.expected > 1.0)
        {
            EXPECT_TRUE (c.physical_area.contains (window)) << window.toString() << " at " << scale;
        }
    }
}
} // namespace sonvella
