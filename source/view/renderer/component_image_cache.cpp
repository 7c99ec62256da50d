#include "view/renderer/component_image_cache.h"

#include "view/renderer/page_image.h"

#include <cmath>

namespace sonvella
{
namespace
{
// How many screen pixels one unit of the component spans, when that is a whole number. Only then
// does each image pixel land on exactly one screen pixel, so that the image holds what direct
// painting would have drawn; at 125 % or 150 % it could not, and the component is painted directly.
int whole_pixel_scale (float scale)
{
    const auto whole = std::round (scale);
    return whole >= 1.0f && std::abs (scale - whole) < 1.0e-4f ? static_cast<int> (whole) : 0;
}
} // namespace

COMPONENT_IMAGE_CACHE_T::COMPONENT_IMAGE_CACHE_T (juce::Component& owner_to_draw)
    : owner (owner_to_draw)
{
}

void COMPONENT_IMAGE_CACHE_T::paint (juce::Graphics& g)
{
    const auto scale = whole_pixel_scale (g.getInternalContext().getPhysicalPixelScaleFactor());

    // A component that is not opaque would need the image blended over what lies beneath it,
    // which rounds differently from drawing in place.
    if (scale == 0 || ! owner.isOpaque())
    {
        releaseResources();
        owner.paintEntireComponent (g, false);
        return;
    }

    const auto bounds = owner.getLocalBounds();
    const auto area = g.getClipBounds().getIntersection (bounds);
    startTimer (KEEP_IDLE_IMAGE_MS);

    // What changed since it was last drawn (a new state, a pressed button) goes straight to the
    // screen: through the image it would cost a copy of the whole area on top, which at 4K is
    // about half a fill of the screen. So does everything at a window's first paint.
    if (! valid_area.intersectsRectangle (area) && ! shown_area.intersectsRectangle (area))
    {
        owner.paintEntireComponent (g, false);
        shown_area.add (area);
        return;
    }

    // Drawn again with nothing changed (the window was covered, or an editor opened in a host is
    // painted again): from now on the image keeps it.
    const auto image_bounds = bounds * scale;

    if (image.getBounds() != image_bounds)
    {
        // Made and dropped with the window, so its pages go back to the system with it.
        image = make_page_image (juce::Image::RGB, juce::jmax (1, image_bounds.getWidth()), juce::jmax (1, image_bounds.getHeight()));
        valid_area.clear();
    }

    if (! valid_area.containsRectangle (area))
    {
        juce::Graphics image_graphics (image);
        image_graphics.addTransform (juce::AffineTransform::scale (static_cast<float> (scale)));
        image_graphics.reduceClipRegion (area);

        for (const auto& valid : valid_area)
            image_graphics.excludeClipRegion (valid);

        owner.paintEntireComponent (image_graphics, true);
        valid_area.add (area);
        shown_area.subtract (area);
    }

    g.setColour (juce::Colours::black.withAlpha (owner.getAlpha()));
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / static_cast<float> (scale)), false);
}

void COMPONENT_IMAGE_CACHE_T::timerCallback()
{
    releaseResources();
}

bool COMPONENT_IMAGE_CACHE_T::invalidateAll()
{
    valid_area.clear();
    shown_area.clear();
    return true;
}

bool COMPONENT_IMAGE_CACHE_T::invalidate (const juce::Rectangle<int>& area)
{
    valid_area.subtract (area);
    shown_area.subtract (area);
    return true;
}

void COMPONENT_IMAGE_CACHE_T::releaseResources()
{
    stopTimer();
    image = {};
    valid_area.clear();
    shown_area.clear();
}
} // namespace sonvella
