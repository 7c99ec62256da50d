// Keeps an opaque component's whole drawing, children included, in an image of the screen's own
// pixels, and repaints the screen from it: only what was marked dirty since the last paint is
// drawn again. Installed with juce::Component::setCachedComponentImage. An image not painted from
// for a few seconds is let go, as the framework lets a window's own paint buffer go: an idle
// window (or a plug-in editor left open in a host) holds no copy of its pixels.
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

    // How long the image is kept after it was last painted from.
    static constexpr int KEEP_IDLE_IMAGE_MS = 3000;

private:
    void timerCallback() override;

    juce::Component& owner;
    juce::Image image;
    // The parts of the image that show what the component would draw now, in its own coordinates.
    juce::RectangleList<int> valid_area;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (COMPONENT_IMAGE_CACHE_T)
};
} // namespace sonvella
