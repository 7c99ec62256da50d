// The control kinds of the design view and what a click (mouse released inside) and a wheel step
// do for each, and how each takes the keyboard. Kinds are matched exactly; an unknown or empty
// kind behaves as a button.
#pragma once

#include <juce_core/juce_core.h>

namespace sonvella
{
class FIGMA_NODE_RENDERER_T;

struct CONTROL_KIND_T
{
    // Run for a release inside the control; null when a click does nothing.
    void (*on_click) (FIGMA_NODE_RENDERER_T& renderer);
    // Run for one wheel step (+1 up, -1 down); null when the kind ignores the wheel.
    void (*on_wheel) (FIGMA_NODE_RENDERER_T& renderer, int direction);
    // The control is a stop of the keyboard focus (Tab and Shift+Tab).
    bool takes_focus;
    // Space does what a click does (Return always does).
    bool space_clicks;
};

// The behaviour of `kind`; the button's for any kind not in the table.
const CONTROL_KIND_T& control_kind_for (const juce::String& kind);
} // namespace sonvella
