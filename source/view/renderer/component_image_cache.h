// Keeps an opaque component's drawing, children included, in an image of the screen's own pixels,
// and repaints the screen from it where nothing changed. Installed with
// juce::Component::setCachedComponentImage. What changed since it was last drawn is drawn straight
// to the screen, without the image; an area painted again with nothing changed since (a window
// uncovered) is drawn into the image and kept from then on. The image is let go a few seconds after
// the last paint, as the framework lets a window's own paint buffer go: a window that paints once,
// or idles (a plug-in editor left open in a host), holds no copy of its pixels.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace sonvella
{
class COMPONENT_IMAGE_CACHE_T final : public juce::CachedComponentImage,
                                      private juce::Timer
{
public:
    explicit COMPONENT_IMAGE_CACHE_T (juce::Component& owner_to_draw);

    void paint (juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

    // How long after a paint the image is kept. Its timer, restarted by every paint, costs one
    // wake-up of the message thread that long after the last paint, and nothing while idle.
    static constexpr int KEEP_IDLE_IMAGE_MS = 3000;

private:
    void timerCallback() override;

    juce::Component& owner;
    juce::Image image;
    // The parts of the image that show what the component would draw now, in its own coordinates.
    juce::RectangleList<int> valid_area;
    // The parts drawn straight to the screen since they last changed, within the keeping time: the
    // screen shows them as they are, the image does not hold them.
    juce::RectangleList<int> shown_area;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (COMPONENT_IMAGE_CACHE_T)
};
} // namespace sonvella
