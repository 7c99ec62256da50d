// Owns the main view inside the editor and does the editor's work: lays the view out,
// paints the background, keeps the editor covering its parent and sets up the host window.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace sonvella
{
class APP_CONTEXT_T;
class MVP_VIEW_COMPONENT_T;

class VIEW_HOLDER_T
{
public:
    explicit VIEW_HOLDER_T (APP_CONTEXT_T* context);
    ~VIEW_HOLDER_T();

    void attach_view (juce::Component& editor);
    void paint (juce::Graphics& g);
    void resized (juce::Component& editor);
    void configure_host_window (juce::Component& editor);
    void fill_parent (juce::Component& editor);

private:
    APP_CONTEXT_T* context;
    std::unique_ptr<MVP_VIEW_COMPONENT_T> view;

    JUCE_DECLARE_NON_COPYABLE (VIEW_HOLDER_T)
};
} // namespace sonvella
