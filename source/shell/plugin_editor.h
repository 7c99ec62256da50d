// The program's editor: the component the stand-alone window shows. It holds the view holder,
// which owns the main view, and forwards its layout, painting and parent changes to it; its size
// follows the editor's size rules.
#pragma once

#include "platform/accessibility/screen_reader_bridge.h"
#include "shell/editor_size_rules.h"
#include "shell/view_holder.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace sonvella
{
class PLUGIN_PROCESSOR_T;

class PLUGIN_EDITOR_T final : public juce::AudioProcessorEditor
{
public:
    explicit PLUGIN_EDITOR_T (PLUGIN_PROCESSOR_T& owner);
    ~PLUGIN_EDITOR_T() override;

    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentSizeChanged() override;

private:
    // First: in a host, screen readers hear of the editor from its first window to its last.
    SCREEN_READER_HOLD_T screen_reader;
    // Before the holder: the corner resizer and the window use it for the editor's whole life.
    EDITOR_SIZE_RULES_T size_rules;
    VIEW_HOLDER_T holder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PLUGIN_EDITOR_T)
};
} // namespace sonvella
