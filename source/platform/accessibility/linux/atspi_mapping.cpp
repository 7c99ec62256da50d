/*
 * Translates JUCE's accessibility roles, states and actions into AT-SPI's numbers and names. The
 * handler overload of atspi_role_of refines the role-only one, and the window test and state set
 * build on it, so a desktop component without a role counts as a frame everywhere. States are
 * packed as bits into two 32-bit words: state n sits at bit n % 32 of word n / 32. Actions are
 * taken from a fixed list, so their order is that list's, not the handler's.
 */
#include "platform/accessibility/linux/atspi_mapping.h"

#include <atspi/atspi-constants.h>

namespace sonvella
{
using ROLE = juce::AccessibilityRole;

// Each enumerator returns inside the switch. The return after it covers only values outside the
// enum.
std::uint32_t atspi_role_of (juce::AccessibilityRole role)
{
    switch (role)
    {
        case ROLE::button: return ATSPI_ROLE_PUSH_BUTTON;
        // Drawn and used as a check box, as the other platforms present it.
        case ROLE::toggleButton: return ATSPI_ROLE_CHECK_BOX;
        case ROLE::radioButton: return ATSPI_ROLE_RADIO_BUTTON;
        case ROLE::comboBox: return ATSPI_ROLE_COMBO_BOX;
        case ROLE::image: return ATSPI_ROLE_IMAGE;
        case ROLE::slider: return ATSPI_ROLE_SLIDER;
        case ROLE::label:
        case ROLE::staticText: return ATSPI_ROLE_LABEL;
        case ROLE::editableText: return ATSPI_ROLE_ENTRY;
        case ROLE::menuItem: return ATSPI_ROLE_MENU_ITEM;
        case ROLE::menuBar: return ATSPI_ROLE_MENU_BAR;
        case ROLE::popupMenu: return ATSPI_ROLE_POPUP_MENU;
        case ROLE::table: return ATSPI_ROLE_TABLE;
        // Both JUCE roles become a column header, so this mapping cannot be reversed.
        case ROLE::tableHeader:
        case ROLE::column: return ATSPI_ROLE_TABLE_COLUMN_HEADER;
        case ROLE::row: return ATSPI_ROLE_TABLE_ROW;
        case ROLE::cell: return ATSPI_ROLE_TABLE_CELL;
        case ROLE::hyperlink: return ATSPI_ROLE_LINK;
        case ROLE::list: return ATSPI_ROLE_LIST;
        case ROLE::listItem: return ATSPI_ROLE_LIST_ITEM;
        case ROLE::tree: return ATSPI_ROLE_TREE;
        case ROLE::treeItem: return ATSPI_ROLE_TREE_ITEM;
        case ROLE::progressBar: return ATSPI_ROLE_PROGRESS_BAR;
        case ROLE::group: return ATSPI_ROLE_PANEL;
        case ROLE::dialogWindow: return ATSPI_ROLE_DIALOG;
        case ROLE::window: return ATSPI_ROLE_FRAME;
        case ROLE::scrollBar: return ATSPI_ROLE_SCROLL_BAR;
        case ROLE::tooltip: return ATSPI_ROLE_TOOL_TIP;
        case ROLE::splashScreen: return ATSPI_ROLE_WINDOW;
        case ROLE::ignored: return ATSPI_ROLE_FILLER;
        case ROLE::unspecified: return ATSPI_ROLE_UNKNOWN;
    }

    return ATSPI_ROLE_UNKNOWN;
}

// Names the roles atspi_role_of can produce, plus the application. Any other number reads as
// "unknown".
const char* atspi_role_name (std::uint32_t role)
{
    switch (role)
    {
        case ATSPI_ROLE_APPLICATION: return "application";
        case ATSPI_ROLE_PUSH_BUTTON: return "push button";
        case ATSPI_ROLE_CHECK_BOX: return "check box";
        case ATSPI_ROLE_RADIO_BUTTON: return "radio button";
        case ATSPI_ROLE_COMBO_BOX: return "combo box";
        case ATSPI_ROLE_IMAGE: return "image";
        case ATSPI_ROLE_SLIDER: return "slider";
        case ATSPI_ROLE_LABEL: return "label";
        case ATSPI_ROLE_ENTRY: return "entry";
        case ATSPI_ROLE_MENU_ITEM: return "menu item";
        case ATSPI_ROLE_MENU_BAR: return "menu bar";
        case ATSPI_ROLE_POPUP_MENU: return "popup menu";
        case ATSPI_ROLE_TABLE: return "table";
        case ATSPI_ROLE_TABLE_COLUMN_HEADER: return "table column header";
        case ATSPI_ROLE_TABLE_ROW: return "table row";
        case ATSPI_ROLE_TABLE_CELL: return "table cell";
        case ATSPI_ROLE_LINK: return "link";
        case ATSPI_ROLE_LIST: return "list";
        case ATSPI_ROLE_LIST_ITEM: return "list item";
        case ATSPI_ROLE_TREE: return "tree";
        case ATSPI_ROLE_TREE_ITEM: return "tree item";
        case ATSPI_ROLE_PROGRESS_BAR: return "progress bar";
        case ATSPI_ROLE_PANEL: return "panel";
        case ATSPI_ROLE_DIALOG: return "dialog";
        case ATSPI_ROLE_FRAME: return "frame";
        case ATSPI_ROLE_SCROLL_BAR: return "scroll bar";
        case ATSPI_ROLE_TOOL_TIP: return "tool tip";
        case ATSPI_ROLE_WINDOW: return "window";
        case ATSPI_ROLE_FILLER: return "filler";
        default: return "unknown";
    }
}

namespace
{
// Expects a state below 64. For example, state 33 sets bit 1 of word 1.
void add_state (std::array<std::uint32_t, 2>& states, std::uint32_t state)
{
    states[state / 32] |= 1u << (state % 32);
}

// Uses the handler overload, so a desktop component without a role counts as a window.
bool is_window (const juce::AccessibilityHandler& handler)
{
    const auto role = atspi_role_of (handler);
    return role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_DIALOG || role == ATSPI_ROLE_WINDOW;
}
} // namespace

std::uint32_t atspi_role_of (const juce::AccessibilityHandler& handler)
{
    const auto role = handler.getRole();

    // Only an unspecified role is overridden. A desktop component with any explicit role keeps it.
    if (role == ROLE::unspecified && handler.getComponent().isOnDesktop())
        return ATSPI_ROLE_FRAME;

    return atspi_role_of (role);
}

juce::String atspi_name_of (const juce::AccessibilityHandler& handler, const juce::String& application_name)
{
    const auto title = handler.getTitle();
    // A frame with an empty title gets the application name, while a button with an empty title
    // stays empty.
    return title.isEmpty() && atspi_role_of (handler) == ATSPI_ROLE_FRAME ? application_name : title;
}

bool is_showing (const juce::AccessibilityHandler& handler)
{
    // isVisibleWithinParent adds the need to lie inside the parent's area, beyond the component
    // being shown.
    return handler.getComponent().isShowing() && handler.isVisibleWithinParent();
}

bool is_within_reach (const juce::AccessibilityHandler& handler)
{
    return is_showing (handler) && handler.getComponent().isEnabled();
}

bool has_atspi_state (const std::array<std::uint32_t, 2>& states, std::uint32_t state)
{
    return (states[state / 32] & (1u << (state % 32))) != 0;
}

// Windows return early after active and resizable, so focus, check, selection and text states are
// never reported for them.
std::array<std::uint32_t, 2> atspi_states_of (const juce::AccessibilityHandler& handler)
{
    std::array<std::uint32_t, 2> states {};
    const auto& component = handler.getComponent();
    const auto state = handler.getCurrentState();

    if (component.isEnabled())
    {
        add_state (states, ATSPI_STATE_ENABLED);
        // Enabled and sensitive are always set together.
        add_state (states, ATSPI_STATE_SENSITIVE);
    }

    if (component.isVisible())
        add_state (states, ATSPI_STATE_VISIBLE);

    if (is_showing (handler))
        add_state (states, ATSPI_STATE_SHOWING);

    if (is_window (handler))
    {
        // Active depends on the native peer having the focus. A component without a peer is never
        // active.
        if (auto* peer = component.getPeer(); peer != nullptr && peer->isFocused())
            add_state (states, ATSPI_STATE_ACTIVE);

        add_state (states, ATSPI_STATE_RESIZABLE);
        return states;
    }

    // Focusable needs both JUCE's focusable state and a component that wants keyboard focus.
    if (state.isFocusable() && component.getWantsKeyboardFocus())
        add_state (states, ATSPI_STATE_FOCUSABLE);

    if (state.isFocused())
        add_state (states, ATSPI_STATE_FOCUSED);

    if (state.isCheckable())
        add_state (states, ATSPI_STATE_CHECKABLE);

    if (state.isChecked())
        add_state (states, ATSPI_STATE_CHECKED);

    if (state.isSelectable())
        add_state (states, ATSPI_STATE_SELECTABLE);

    if (state.isSelected())
        add_state (states, ATSPI_STATE_SELECTED);

    if (state.isExpandable())
        add_state (states, ATSPI_STATE_EXPANDABLE);

    if (state.isExpanded())
        add_state (states, ATSPI_STATE_EXPANDED);

    if (state.isCollapsed())
        add_state (states, ATSPI_STATE_COLLAPSED);

    // A text interface decides between editable and read-only. A read-only value interface marks
    // the object read-only only when there is no text interface. Text is always reported as
    // single-line.
    if (auto* text = handler.getTextInterface())
    {
        add_state (states, text->isReadOnly() ? ATSPI_STATE_READ_ONLY : ATSPI_STATE_EDITABLE);
        add_state (states, ATSPI_STATE_SINGLE_LINE);
        add_state (states, ATSPI_STATE_SELECTABLE_TEXT);
    }
    else if (auto* value = handler.getValueInterface(); value != nullptr && value->isReadOnly())
    {
        add_state (states, ATSPI_STATE_READ_ONLY);
    }

    // Tested against JUCE's own role, not the mapped AT-SPI one.
    if (handler.getRole() == ROLE::comboBox)
        add_state (states, ATSPI_STATE_HAS_POPUP);

    return states;
}

std::vector<ATSPI_ACTION_T> atspi_actions_of (const juce::AccessibilityHandler& handler)
{
    using ACTION = juce::AccessibilityActionType;
    // This order fixes the action indexes clients use. For example, with press and focus present
    // but not toggle, focus is index 1.
    static constexpr ATSPI_ACTION_T ALL[] = {
        { ACTION::press, "press" },
        { ACTION::toggle, "toggle" },
        { ACTION::showMenu, "showMenu" },
        { ACTION::focus, "focus" },
    };

    std::vector<ATSPI_ACTION_T> actions;

    for (const auto& action : ALL)
        if (handler.getActions().contains (action.type))
            actions.push_back (action);

    return actions;
}
} // namespace sonvella
