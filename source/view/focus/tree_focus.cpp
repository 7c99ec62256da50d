/*
 * Moves the keyboard focus to the tree's first control when the tree becomes visible, or when the
 * focus rests on one of the tree's ancestors. It listens to the root's visibility and to the
 * desktop's focus changes, and its destructor removes both listeners.
 */
#include "view/focus/tree_focus.h"

namespace sonvella
{
TREE_FOCUS_T::TREE_FOCUS_T (juce::Component& tree_root)
    : root (tree_root)
{
    root.addComponentListener (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

TREE_FOCUS_T::~TREE_FOCUS_T()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    root.removeComponentListener (this);
}

void TREE_FOCUS_T::focus_first_control()
{
    // Does nothing while the tree is not showing or when the focus is already inside it.
    if (! root.isShowing() || root.hasKeyboardFocus (true))
        return;

    auto* peer = root.getPeer();

    // Only a window that holds the system focus has a control focused this way.
    if (peer == nullptr || ! peer->isFocused())
        return;

    if (auto traverser = root.createKeyboardFocusTraverser())
        if (auto* first = traverser->getDefaultComponent (&root))
            first->grabKeyboardFocus();
}

void TREE_FOCUS_T::componentVisibilityChanged (juce::Component& component)
{
    if (&component == &root && root.isVisible())
        focus_first_control();
}

void TREE_FOCUS_T::globalFocusChanged (juce::Component* focused)
{
    // The window or a component between it and the tree holds the focus: nothing can be typed.
    if (focused != nullptr && focused->isParentOf (&root))
        focus_first_control();
}
} // namespace sonvella
