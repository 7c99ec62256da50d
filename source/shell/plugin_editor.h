// The program's editor: the component the stand-alone window shows. It holds the view holder,
// which owns the main view, and forwards its layout, painting and parent changes to it.
#pragma once

#include "shell/view_holder.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace sonvella
{
class PLUGIN_PROCESSOR_T;

class PLUGIN_EDITOR_T final : public juce::AudioProcessorEditor
{
public:
    explicit PLUGIN_EDITOR_T (PLUGIN_PROCESSOR_T& owner);
    ~PLUGIN_EDITOR_T() override = default;

    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentSizeChanged() override;

private:
    VIEW_HOLDER_T holder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PLUGIN_EDITOR_T)
};
} // namespace sonvella
