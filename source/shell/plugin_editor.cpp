#include "shell/plugin_editor.h"

#include "shell/plugin_processor.h"
#include "shell/window_size.h"

namespace sonvella
{
namespace
{
// Made by a plug-in wrapper for a host: not the stand-alone program's, nor one a test makes.
bool is_in_a_host (const juce::AudioProcessor& processor)
{
    return processor.wrapperType != juce::AudioProcessor::wrapperType_Standalone
        && processor.wrapperType != juce::AudioProcessor::wrapperType_Undefined;
}
} // namespace

PLUGIN_EDITOR_T::PLUGIN_EDITOR_T (PLUGIN_PROCESSOR_T& owner)
    : juce::AudioProcessorEditor (owner),
      screen_reader (is_in_a_host (owner)),
      holder (&owner.context)
{
    holder.attach_view (*this);
    size_rules.setSizeLimits (WINDOW_MIN_WIDTH, WINDOW_MIN_HEIGHT, WINDOW_MAX_WIDTH, WINDOW_MAX_HEIGHT);
    size_rules.setFixedAspectRatio (EDITOR_ASPECT_RATIO);
    setConstrainer (&size_rules);
    setResizable (true, true);
    // The window a host holds the editor in takes no keyboard focus of its own, as the stand-alone
    // program's does: the editor takes it as its window gets it, and the screen hands it on to its
    // first control.
    setWantsKeyboardFocus (is_in_a_host (owner));
    setSize (WINDOW_INITIAL_WIDTH, WINDOW_INITIAL_HEIGHT);
}

// The base outlives the size rules: it lets go of them first.
PLUGIN_EDITOR_T::~PLUGIN_EDITOR_T()
{
    setConstrainer (nullptr);
}

void PLUGIN_EDITOR_T::parentHierarchyChanged()
{
    holder.configure_host_window (*this);
}
void PLUGIN_EDITOR_T::paint (juce::Graphics& g)
{
    holder.paint (g);
}
void PLUGIN_EDITOR_T::resized()
{
    holder.resized (*this);
}
void PLUGIN_EDITOR_T::parentSizeChanged()
{
    holder.fill_parent (*this);
}
} // namespace sonvella
