/*
 * Builds each renderer's accessibility handler from its node and kind row. Role, actions and value
 * interface are fixed when the handler is constructed, from the kind and from whether the renderer
 * takes keyboard focus, so both must be settled before the handler is first made. Title and
 * checked state are read afresh on each query. The number box's value writes back through the
 * renderer's display text and value_changed event; the drop-down's only reads.
 */
#include "view/controls/node_accessibility.h"

#include "view/controls/control_kinds.h"
#include "view/controls/control_values.h"
#include "view/controls/node_labels.h"
#include "view/controls/text_input_rules.h"
#include "view/renderer/figma_node_renderer.h"

#include <cmath>

namespace sonvella
{
using ROLE = juce::AccessibilityRole;

// The number box's shown value; setting it is a committed edit, with the same display and event.
class NODE_ACCESSIBILITY_HANDLER_T::NUMBER_VALUE_T final : public juce::AccessibilityValueInterface
{
public:
    explicit NUMBER_VALUE_T (FIGMA_NODE_RENDERER_T& renderer_to_use)
        : renderer (renderer_to_use)
    {
    }

    bool isReadOnly() const override { return false; }
    double getCurrentValue() const override { return getCurrentValueAsString().getDoubleValue(); }
    juce::String getCurrentValueAsString() const override { return shown_value (renderer); }

    void setValue (double value) override
    {
        // Values within 1e-9 of a whole number are written without a fraction, so 3.0000000001
        // sets "3" while 2.5 sets "2.5".
        const auto whole = std::round (value);
        setValueAsString (std::abs (value - whole) < 1.0e-9 ? integer_text (whole) : juce::String (value));
    }

    void setValueAsString (const juce::String& value) override
    {
        const auto text = value.trim();

        // What the box's editor would take, and nothing else.
        if (text.isEmpty() || ! number_box_rules().allows (text))
            return;

        // A rejected text changes neither display nor event; an accepted one is shown as given and
        // reported through committed_number_value, so "007" is reported as text.
        renderer.set_display_text (text);
        renderer.emit_event ("value_changed", committed_number_value (text));
    }

    AccessibleValueRange getRange() const override { return {}; }

private:
    FIGMA_NODE_RENDERER_T& renderer;
};

// The drop-down's current choice, read only as a combo box's value is; it changes through the menu.
class NODE_ACCESSIBILITY_HANDLER_T::CHOICE_VALUE_T final : public juce::AccessibilityTextValueInterface
{
public:
    explicit CHOICE_VALUE_T (FIGMA_NODE_RENDERER_T& renderer_to_use)
        : renderer (renderer_to_use)
    {
    }

    bool isReadOnly() const override { return true; }
    juce::String getCurrentValueAsString() const override { return shown_value (renderer); }
    void setValueAsString (const juce::String&) override {}

private:
    FIGMA_NODE_RENDERER_T& renderer;
};

//==============================================================================
NODE_ACCESSIBILITY_HANDLER_T::NODE_ACCESSIBILITY_HANDLER_T (FIGMA_NODE_RENDERER_T& renderer_to_use)
    : juce::AccessibilityHandler (renderer_to_use, role_of (renderer_to_use),
                                  actions_of (renderer_to_use), interfaces_of (renderer_to_use)),
      renderer (renderer_to_use)
{
}

bool NODE_ACCESSIBILITY_HANDLER_T::is_inside_control (const FIGMA_NODE_RENDERER_T& renderer)
{
    // Walks up only through renderer ancestors: the first other component ends the search, and any
    // focus stop or owner of a text editor on the way counts as the enclosing control.
    for (auto* parent = renderer.getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
    {
        const auto* node_parent = dynamic_cast<const FIGMA_NODE_RENDERER_T*> (parent);

        if (node_parent == nullptr)
            return false;

        if (node_parent->getWantsKeyboardFocus() || node_parent->text_editor != nullptr)
            return true;
    }

    return false;
}

juce::AccessibilityRole NODE_ACCESSIBILITY_HANDLER_T::role_of (const FIGMA_NODE_RENDERER_T& renderer)
{
    const auto& node = renderer.node;

    // The root is a group whatever its kind, so a root that is also a control is never announced
    // as one.
    if (renderer.is_tree_root)
        return ROLE::group;

    // The controls are the stops of the focus; a panel-level click surface is none, and a text
    // input is its editor.
    if (renderer.is_interactive)
        return renderer.getWantsKeyboardFocus() ? renderer.kind_behaviour.role : ROLE::ignored;

    // A control's texts make its title, not elements of their own.
    if (readable_text (node).isNotEmpty() && ! is_inside_control (renderer))
        return ROLE::staticText;

    return ROLE::ignored;
}

juce::AccessibilityActions NODE_ACCESSIBILITY_HANDLER_T::actions_of (FIGMA_NODE_RENDERER_T& renderer)
{
    juce::AccessibilityActions actions;

    // Only the stops of the focus are controls to a screen reader.
    if (! renderer.getWantsKeyboardFocus())
        return actions;

    // Every listed action calls activate(), so a reader's press, toggle or showMenu does what a
    // click does for the kind; the lambda keeps a reference to the component that owns this
    // handler.
    for (const auto action : renderer.kind_behaviour.actions)
        actions.addAction (action, [&renderer] { renderer.activate(); });

    return actions;
}

juce::AccessibilityHandler::Interfaces NODE_ACCESSIBILITY_HANDLER_T::interfaces_of (FIGMA_NODE_RENDERER_T& renderer)
{
    // A control without focus gets no value interface, matching actions_of, so a screen reader
    // sees no value on it.
    if (! renderer.getWantsKeyboardFocus())
        return {};

    switch (renderer.kind_behaviour.value)
    {
        case CONTROL_VALUE_E::number: return { std::make_unique<NUMBER_VALUE_T> (renderer) };
        case CONTROL_VALUE_E::choice: return { std::make_unique<CHOICE_VALUE_T> (renderer) };
        case CONTROL_VALUE_E::none: break;
    }

    return {};
}

juce::String NODE_ACCESSIBILITY_HANDLER_T::shown_value (const FIGMA_NODE_RENDERER_T& renderer)
{
    // The display text, once set by a wheel step, selection or edit, wins; before that the node's
    // own visible text stands for the value.
    return renderer.has_display_text ? renderer.display_text : visible_text (renderer.node);
}

juce::String NODE_ACCESSIBILITY_HANDLER_T::getTitle() const
{
    const auto& node = renderer.node;

    const auto node_role = getRole();

    if (node_role == ROLE::staticText)
        return readable_text (node);

    // Buttons read their own text, falling back to the control label; sliders and combo boxes read
    // only the label, since their shown text is already their value.
    if (node_role == ROLE::button || node_role == ROLE::toggleButton)
    {
        const auto shown = visible_text (node);
        return shown.isNotEmpty() ? shown : control_label (node.control_name);
    }

    if (node_role == ROLE::slider || node_role == ROLE::comboBox)
        return control_label (node.control_name);

    return {};
}

juce::AccessibleState NODE_ACCESSIBILITY_HANDLER_T::getCurrentState() const
{
    auto state = juce::AccessibilityHandler::getCurrentState();

    // Only toggle buttons are checkable; checked follows is_toggled at each query, so flip_toggle
    // needs only to send valueChanged.
    if (getRole() == ROLE::toggleButton)
    {
        state = state.withCheckable();

        if (renderer.is_toggled)
            state = state.withChecked();
    }

    return state;
}

//==============================================================================
std::unique_ptr<juce::AccessibilityHandler> FIGMA_NODE_RENDERER_T::createAccessibilityHandler()
{
    return std::make_unique<NODE_ACCESSIBILITY_HANDLER_T> (*this);
}
} // namespace sonvella
