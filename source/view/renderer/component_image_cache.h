// Keeps an opaque component's whole drawing, children included, in an image of the screen's own
// pixels, and repaints the screen from it: only what was marked dirty since the last paint is
// drawn again. Installed with juce::Component::setCachedComponentImage.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace sonvella
{
class COMPONENT_IMAGE_CACHE_T final : public juce::CachedComponentImage
{
public:
    explicit COMPONENT_IMAGE_CACHE_T (juce::Component& owner_to_draw);

    void paint (juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

private:
    juce::Component& owner;
    juce::Image image;
    // The parts of the image that show what the component would draw now, in its own coordinates.
    juce::RectangleList<int> valid_area;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (COMPONENT_IMAGE_CACHE_T)
};
} // namespace sonvella
