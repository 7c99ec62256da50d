// Keeps the keyboard inside a state tree while the tree is shown: its first control (in reading
// order) takes the focus when the tree appears and whenever the window around it holds the focus
// itself, as it does when it has just opened or when the control that had the focus went away.
// It never takes the focus from another application: it acts only while the tree's window has it.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace sonvella
{
class TREE_FOCUS_T final : private juce::ComponentListener,
                           private juce::FocusChangeListener
{
public:
    explicit TREE_FOCUS_T (juce::Component& tree_root);
    ~TREE_FOCUS_T() override;

    // Gives the focus to the tree's first control, unless something in the tree has it already.
    void focus_first_control();

private:
    void componentVisibilityChanged (juce::Component& component) override;
    void globalFocusChanged (juce::Component* focused) override;

    juce::Component& root;

    JUCE_DECLARE_NON_COPYABLE (TREE_FOCUS_T)
};
} // namespace sonvella
