// The main view: shows the design document's view states inside the editor.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace sonvella
{
class APP_CONTEXT_T;

class MVP_VIEW_COMPONENT_T : public juce::Component
{
public:
    explicit MVP_VIEW_COMPONENT_T (APP_CONTEXT_T* context);

    void paint (juce::Graphics& g) override;

    APP_CONTEXT_T* context;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MVP_VIEW_COMPONENT_T)
};
} // namespace sonvella
