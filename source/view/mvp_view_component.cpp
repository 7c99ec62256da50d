#include "view/mvp_view_component.h"

namespace sonvella
{
MVP_VIEW_COMPONENT_T::MVP_VIEW_COMPONENT_T (APP_CONTEXT_T* context_to_use)
    : context (context_to_use)
{
    setOpaque (true);
}

void MVP_VIEW_COMPONENT_T::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (26, 26, 46));
}
} // namespace sonvella
