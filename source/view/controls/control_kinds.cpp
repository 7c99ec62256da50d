// The table of control kinds and the kind behaviours that need no editor: toggle, button,
// number-box wheel step and the drop-down's menu and wheel step.
#include "view/controls/control_kinds.h"

#include "base/log/file_log.h"
#include "view/controls/control_values.h"
#include "view/design/design_parser.h"
#include "view/renderer/figma_node_renderer.h"

#include <array>

namespace sonvella
{
namespace
{
using ROLE = juce::AccessibilityRole;
using ACTION = juce::AccessibilityActionType;

struct NAMED_KIND_T
{
    const char* kind;
    CONTROL_KIND_T behaviour;
};

void click_button (FIGMA_NODE_RENDERER_T& r)
{
    r.report_click();
}

// One row per kind, each naming the fields in which it differs from CONTROL_KIND_T's defaults.
CONTROL_KIND_T toggle_kind()
{
    CONTROL_KIND_T kind;
    kind.on_click = [] (FIGMA_NODE_RENDERER_T& r) { r.flip_toggle(); };
    kind.takes_focus = true;
    kind.space_clicks = true;
    kind.role = ROLE::toggleButton;
    kind.actions = { ACTION::press, ACTION::toggle };
    kind.draws_toggled = true;
    return kind;
}

CONTROL_KIND_T dropdown_kind()
{
    CONTROL_KIND_T kind;
    kind.on_click = [] (FIGMA_NODE_RENDERER_T& r) { r.show_dropdown_menu(); };
    kind.on_wheel = [] (FIGMA_NODE_RENDERER_T& r, int direction) { r.step_dropdown (direction); };
    kind.takes_focus = true;
    kind.space_clicks = true;
    kind.role = ROLE::comboBox;
    kind.actions = { ACTION::press, ACTION::showMenu };
    kind.value = CONTROL_VALUE_E::choice;
    return kind;
}

// Return opens its editor; Space does not.
CONTROL_KIND_T numberbox_kind()
{
    CONTROL_KIND_T kind;
    kind.on_click = [] (FIGMA_NODE_RENDERER_T& r) { r.open_number_editor(); };
    kind.on_wheel = [] (FIGMA_NODE_RENDERER_T& r, int direction) { r.step_number (direction); };
    kind.takes_focus = true;
    kind.role = ROLE::slider;
    kind.actions = { ACTION::press };
    kind.value = CONTROL_VALUE_E::number;
    return kind;
}

// A text input's editor covers the node and takes the mouse and the keyboard itself, so the node
// ignores them.
CONTROL_KIND_T text_input_kind()
{
    CONTROL_KIND_T kind;
    kind.has_text_editor = true;
    kind.files_text = true;
    return kind;
}

// A panel-level click surface acts as a button but is no stop of the focus, and screen readers
// are not told about it.
CONTROL_KIND_T mvp_kind()
{
    CONTROL_KIND_T kind;
    kind.on_click = click_button;
    return kind;
}

// design_kind::button, empty and every other kind.
CONTROL_KIND_T button_kind()
{
    CONTROL_KIND_T kind;
    kind.on_click = click_button;
    kind.takes_focus = true;
    kind.space_clicks = true;
    kind.role = ROLE::button;
    kind.actions = { ACTION::press };
    return kind;
}

const std::array<NAMED_KIND_T, 5> CONTROL_KINDS { {
    { design_kind::toggle, toggle_kind() },
    { design_kind::dropdown, dropdown_kind() },
    { design_kind::numberbox, numberbox_kind() },
    { design_kind::text_input, text_input_kind() },
    { design_kind::mvp, mvp_kind() },
} };

const CONTROL_KIND_T BUTTON_KIND = button_kind();
} // namespace

const CONTROL_KIND_T& control_kind_for (const juce::String& kind)
{
    for (const auto& entry : CONTROL_KINDS)
        if (kind == entry.kind)
            return entry.behaviour;

    return BUTTON_KIND;
}

//==============================================================================
void FIGMA_NODE_RENDERER_T::flip_toggle()
{
    is_toggled = ! is_toggled;
    repaint();

    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);

    emit_event ("state_changed", is_toggled);
}

void FIGMA_NODE_RENDERER_T::report_click()
{
    log_line ("[click-trace] on_click_button ctrl=" + node.control_name + " trigger=" + node.trigger);
    emit_event ("clicked", juce::var());
}

void FIGMA_NODE_RENDERER_T::step_number (int direction)
{
    // Works while the editor is open too; the editor's text stays as typed.
    const auto base_text = has_display_text ? display_text : first_text_in_subtree (node);
    const auto value = step_number_value (base_text, direction);
    set_display_text (integer_text (value));
    emit_event ("value_changed", value);
}

//==============================================================================
void FIGMA_NODE_RENDERER_T::show_dropdown_menu()
{
    if (node.options.isEmpty())
    {
        emit_event ("clicked", juce::var());
        return;
    }

    juce::PopupMenu menu;

    for (int i = 0; i < node.options.size(); ++i)
        menu.addItem (i + 1, node.options[i], true, false);

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                        make_dropdown_result_callback());
}

std::function<void (int)> FIGMA_NODE_RENDERER_T::make_dropdown_result_callback()
{
    return [renderer = juce::Component::SafePointer<FIGMA_NODE_RENDERER_T> (this)] (int menu_result) {
        if (renderer != nullptr)
            renderer->on_dropdown_result (menu_result);
    };
}

void FIGMA_NODE_RENDERER_T::on_dropdown_result (int menu_result)
{
    const auto index = menu_result - 1;

    if (menu_result == 0 || index < 0 || index >= node.options.size())
        return;

    selected_index = index;
    set_display_text (node.options[index]);
    emit_event ("selection_changed", make_selection_value (node.options[index], index));
}

void FIGMA_NODE_RENDERER_T::step_dropdown (int direction)
{
    if (node.options.isEmpty())
        return;

    selected_index = wrap_dropdown_index (node.options.size(), selected_index, direction);
    set_display_text (node.options[selected_index]);
    emit_event ("selection_changed", make_selection_value (node.options[selected_index], selected_index));
}
} // namespace sonvella
