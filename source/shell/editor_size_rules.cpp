/*
 * A bounds constrainer that sets aside its fixed aspect ratio while the bounds exactly fill
 * non-empty limits, so a component sized to its parent is not forced back to the ratio; any other
 * bounds are constrained as usual.
 */
#include "shell/editor_size_rules.h"

namespace sonvella
{
void EDITOR_SIZE_RULES_T::checkBounds (juce::Rectangle<int>& bounds,
                                       const juce::Rectangle<int>& previous_bounds,
                                       const juce::Rectangle<int>& limits,
                                       bool is_stretching_top,
                                       bool is_stretching_left,
                                       bool is_stretching_bottom,
                                       bool is_stretching_right)
{
    // For a component with a parent the limits are the parent's size.
    const auto fills_limits = ! limits.isEmpty() && bounds.getWidth() == limits.getWidth()
        && bounds.getHeight() == limits.getHeight();

    // With limits of 800x600, bounds of 800x600 skip the ratio, while 800x599 take the usual
    // rules.
    if (! fills_limits)
    {
        ComponentBoundsConstrainer::checkBounds (bounds, previous_bounds, limits, is_stretching_top, is_stretching_left,
                                                 is_stretching_bottom, is_stretching_right);
        return;
    }

    // The ratio is saved and restored around the call, so later checks still keep it; zero turns
    // it off for this one call.
    const auto ratio = getFixedAspectRatio();
    setFixedAspectRatio (0.0);
    ComponentBoundsConstrainer::checkBounds (bounds, previous_bounds, limits, is_stretching_top, is_stretching_left,
                                             is_stretching_bottom, is_stretching_right);
    setFixedAspectRatio (ratio);
}
} // namespace sonvella
