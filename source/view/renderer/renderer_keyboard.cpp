// The node renderer at the keyboard: which nodes are stops of the focus and in what order Tab
// visits them, what Return, Space and the arrow keys do on each kind of control (exactly what a
// click or a wheel step does), and where the focus ring goes (shown only while the keyboard is
// in use: see focus_ring_scope.h).
#include "view/controls/control_kinds.h"
#include "view/controls/node_accessibility.h"
#include "view/focus/focus_ring_scope.h"
#include "view/focus/reading_order_traverser.h"
#include "view/focus/tree_focus.h"
#include "view/renderer/figma_node_renderer.h"

namespace sonvella
{
namespace
{
bool is_renderer (const juce::Component& component)
{
    return dynamic_cast<const FIGMA_NODE_RENDERER_T*> (&component) != nullptr;
}

bool wants_keyboard_focus (const juce::Component& component)
{
    return component.getWantsKeyboardFocus();
}

// What screen readers see: the nodes they are told about and the text editors of text inputs
// and number boxes. Frames and other ignored nodes are left out, so that a panel never makes one
// line of everything on it.
bool is_exposed (const juce::Component& component)
{
    if (auto* renderer = dynamic_cast<const FIGMA_NODE_RENDERER_T*> (&component))
        return NODE_ACCESSIBILITY_HANDLER_T::role_of (*renderer) != juce::AccessibilityRole::ignored;

    return dynamic_cast<const juce::TextEditor*> (&component) != nullptr;
}
} // namespace

void FIGMA_NODE_RENDERER_T::set_up_keyboard()
{
    // A tree's root and the panel-level click surfaces are no stops; a text input's editor is
    // the stop in place of its node.
    const auto is_focus_stop = ! is_tree_root && is_interactive && kind_behaviour.takes_focus;
    setWantsKeyboardFocus (is_focus_stop);
    // A click on anything but a control leaves the focus where it is.
    setMouseClickGrabsKeyboardFocus (is_focus_stop);

    if (is_tree_root)
    {
        setFocusContainerType (FocusContainerType::keyboardFocusContainer);
        tree_focus = std::make_unique<TREE_FOCUS_T> (*this);
    }
}

std::unique_ptr<juce::ComponentTraverser> FIGMA_NODE_RENDERER_T::createKeyboardFocusTraverser()
{
    if (! is_tree_root)
        return juce::Component::createKeyboardFocusTraverser();

    return std::make_unique<READING_ORDER_TRAVERSER_T> (*this, wants_keyboard_focus, is_renderer);
}

std::unique_ptr<juce::ComponentTraverser> FIGMA_NODE_RENDERER_T::createFocusTraverser()
{
    if (! is_tree_root)
        return juce::Component::createFocusTraverser();

    return std::make_unique<READING_ORDER_TRAVERSER_T> (*this, is_exposed, is_renderer);
}

//==============================================================================
bool FIGMA_NODE_RENDERER_T::activate()
{
    if (! is_interactive || node.trigger.isEmpty() || number_editor != nullptr || kind_behaviour.on_click == nullptr)
        return false;

    kind_behaviour.on_click (*this);
    return true;
}

bool FIGMA_NODE_RENDERER_T::keyPressed (const juce::KeyPress& key)
{
    auto* ring_scope = findParentComponentOfClass<FOCUS_RING_SCOPE_T>();
    const auto keyboard_used = [ring_scope] {
        if (ring_scope != nullptr)
            ring_scope->keyboard_used();
    };

    // Tab and Shift+Tab pass every node from the focused one up, whether it is a control or the
    // node of a text input's editor; the framework moves the focus after them.
    if (key.isKeyCode (juce::KeyPress::tabKey))
    {
        keyboard_used();
        return false;
    }

    // Keys that the focused editor of a text input leaves unused pass its node and the nodes
    // above; only a stop of the focus acts on them.
    if (! getWantsKeyboardFocus())
        return false;

    const auto is_up = key == juce::KeyPress (juce::KeyPress::upKey);
    const auto is_down = key == juce::KeyPress (juce::KeyPress::downKey);

    if ((is_up || is_down) && kind_behaviour.on_wheel != nullptr)
    {
        keyboard_used();
        kind_behaviour.on_wheel (*this, is_up ? 1 : -1);
        return true;
    }

    if (key == juce::KeyPress (juce::KeyPress::returnKey)
        || (kind_behaviour.space_clicks && key == juce::KeyPress (juce::KeyPress::spaceKey)))
    {
        keyboard_used();
        activate();
        return true;
    }

    return false;
}

//==============================================================================
void FIGMA_NODE_RENDERER_T::focusGained (FocusChangeType cause)
{
    update_focus_ring (cause);
}

void FIGMA_NODE_RENDERER_T::focusLost (FocusChangeType cause)
{
    update_focus_ring (cause);
}

void FIGMA_NODE_RENDERER_T::focusOfChildComponentChanged (FocusChangeType cause)
{
    update_focus_ring (cause);
}

void FIGMA_NODE_RENDERER_T::update_focus_ring (FocusChangeType cause)
{
    // Outside a scope (a tree on its own) no ring is drawn.
    auto* ring_scope = findParentComponentOfClass<FOCUS_RING_SCOPE_T>();

    if (ring_scope == nullptr)
        return;

    const auto marks_focus = getWantsKeyboardFocus() || text_editor != nullptr;

    if (marks_focus && hasKeyboardFocus (true))
        ring_scope->focus_taken (*this, node.corner_radius, cause);
    else
        ring_scope->focus_left (*this);
}
} // namespace sonvella
