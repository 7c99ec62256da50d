#include "shell/view_holder.h"

#include "base/app_colours.h"
#include "shell/standalone_startup.h"
#include "view/mvp_view_component.h"

namespace sonvella
{
VIEW_HOLDER_T::VIEW_HOLDER_T (APP_CONTEXT_T* context_to_use)
    : context (context_to_use),
      view (std::make_unique<MVP_VIEW_COMPONENT_T> (context_to_use))
{
    juce::LookAndFeel::getDefaultLookAndFeel().setColour (juce::ResizableWindow::backgroundColourId,
                                                          APP_BACKGROUND_COLOUR);
}

VIEW_HOLDER_T::~VIEW_HOLDER_T() = default;

void VIEW_HOLDER_T::attach_view (juce::Component& editor)
{
    editor.addAndMakeVisible (*view);
}

void VIEW_HOLDER_T::paint (juce::Graphics& g)
{
    g.fillAll (APP_BACKGROUND_COLOUR);
}

void VIEW_HOLDER_T::resized (juce::Component& editor)
{
    view->setBounds (editor.getLocalBounds());
}

void VIEW_HOLDER_T::configure_host_window (juce::Component& editor)
{
    sonvella::configure_host_window (editor);
}

void VIEW_HOLDER_T::fill_parent (juce::Component& editor)
{
    // The editor always covers its parent, even off 16:9; the view letterboxes inside it. A host's
    // scale is the editor's transform: the parent's area is taken in the editor's own units.
    if (auto* parent = editor.getParentComponent())
    {
        const auto area = editor.getLocalArea (parent, parent->getLocalBounds().toFloat()).getSmallestIntegerContainer();
        if (editor.getBounds() != area.withZeroOrigin())
            editor.setBounds (area.withZeroOrigin());
    }
}
} // namespace sonvella
