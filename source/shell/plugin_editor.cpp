#include "shell/plugin_editor.h"

#include "shell/plugin_processor.h"
#include "shell/window_size.h"

namespace sonvella
{
PLUGIN_EDITOR_T::PLUGIN_EDITOR_T (PLUGIN_PROCESSOR_T& owner)
    : juce::AudioProcessorEditor (owner),
      holder (&owner.context)
{
    holder.attach_view (*this);
    setResizable (true, true);
    setResizeLimits (WINDOW_MIN_WIDTH, WINDOW_MIN_HEIGHT, WINDOW_MAX_WIDTH, WINDOW_MAX_HEIGHT);

    if (auto* editor_constrainer = getConstrainer())
        editor_constrainer->setFixedAspectRatio (EDITOR_ASPECT_RATIO);

    setSize (WINDOW_INITIAL_WIDTH, WINDOW_INITIAL_HEIGHT);
}

void PLUGIN_EDITOR_T::parentHierarchyChanged() { holder.configure_host_window (*this); }
void PLUGIN_EDITOR_T::paint (juce::Graphics& g) { holder.paint (g); }
void PLUGIN_EDITOR_T::resized() { holder.resized (*this); }
void PLUGIN_EDITOR_T::parentSizeChanged() { holder.fill_parent (*this); }
} // namespace sonvella
