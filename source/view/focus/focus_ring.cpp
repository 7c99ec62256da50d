/*
 * Puts a ring around a focused control as a juce::FocusOutline. The shape class sizes the
 * outline's window to the control's box grown on each side by the gap plus the ring width, in
 * screen coordinates, and strokes a rounded rectangle into it. make_focus_ring pairs that shape
 * with the control.
 */
#include "view/focus/focus_ring.h"

#include <cmath>

namespace sonvella
{
namespace
{
class FOCUS_RING_SHAPE_T final : public juce::FocusOutline::OutlineWindowProperties
{
public:
    explicit FOCUS_RING_SHAPE_T (float box_corner_radius)
        : corner_radius (box_corner_radius)
    {
    }

    juce::Rectangle<int> getOutlineBounds (juce::Component& control) override
    {
        // Rounded up to whole pixels: with a gap of 2 and a width of 2, the box grows by 4 on
        // every side.
        const auto margin = (int) std::ceil (FOCUS_RING_GAP + FOCUS_RING_WIDTH);
        const auto area = control.getBounds().expanded (margin);

        // getBounds is in the parent's space, so the parent converts it to the screen; a control
        // without a parent converts its own local box instead.
        if (auto* parent = control.getParentComponent())
            return parent->localAreaToGlobal (area);

        return control.localAreaToGlobal (control.getLocalBounds().expanded (margin));
    }

    // The ring's centre line runs half a ring width inside the outline's edge; its corners
    // keep the box's radius grown by the distance from the box.
    void drawOutline (juce::Graphics& g, int width, int height) override
    {
        const auto half_width = FOCUS_RING_WIDTH * 0.5f;
        // A negative box radius counts as 0. For example, a box radius of 6 gives 6 + 2 + 1 = 9.
        const auto radius = std::max (corner_radius, 0.0f) + FOCUS_RING_GAP + half_width;
        g.setColour (FOCUS_RING_COLOUR);
        g.drawRoundedRectangle (juce::Rectangle<float> ((float) width, (float) height).reduced (half_width),
                                radius, FOCUS_RING_WIDTH);
    }

private:
    const float corner_radius;
};
} // namespace

std::unique_ptr<juce::FocusOutline> make_focus_ring (juce::Component& control, float corner_radius)
{
    auto ring = std::make_unique<juce::FocusOutline> (std::make_unique<FOCUS_RING_SHAPE_T> (corner_radius));
    ring->setOwner (&control);
    return ring;
}
} // namespace sonvella
