// Keeps an opaque component's whole drawing, children included, in an image of the screen's own
// pixels, and repaints the screen from it: only what was marked dirty since the last paint is
// drawn again. Installed with juce::Component::setCachedComponentImage. The image is made at the
// second paint that comes within a few seconds of the one before, and let go a few seconds after
// the last, as the framework lets a window's own paint buffer go: a window that paints once, or
// idles (a plug-in editor left open in a host), holds no copy of its pixels.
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

    // How long after a paint the image is kept (or made at the next paint).
    static constexpr int KEEP_IDLE_IMAGE_MS = 3000;

private:
    void timerCallback() override;

    juce::Component& owner;
    juce::Image image;
    // The parts of the image that show what the component would draw now, in its own coordinates.
    juce::RectangleList<int> valid_area;
    // Painted directly within the keeping time, without an image.
    bool painted_lately = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (COMPONENT_IMAGE_CACHE_T)
};
} // namespace sonvella
