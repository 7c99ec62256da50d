// The control kinds of the design view: one row per kind holds every decision that depends on
// the kind, from what a click and a wheel step do and how the kind takes the keyboard to what a
// screen reader is told about it, how it draws and where its events go. Kinds are matched
// exactly; an unknown or empty kind behaves as a button. Adding a kind means adding one row.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace sonvella
{
class FIGMA_NODE_RENDERER_T;

// The value a screen reader reads (and may set) on a control.
enum class CONTROL_VALUE_E
{
    none,
    // The shown number, which a reader may set as a committed edit.
    number,
    // The shown choice, read only; it changes through the menu.
    choice
};

// Each field's default is what a kind has unless its row says otherwise: a new field takes a
// default and is set only in the rows of the kinds that differ.
struct CONTROL_KIND_T
{
    // Run for a release inside the control; null when a click does nothing.
    void (*on_click) (FIGMA_NODE_RENDERER_T& renderer) = nullptr;
    // Run for one wheel step (+1 up, -1 down); null when the kind ignores the wheel.
    void (*on_wheel) (FIGMA_NODE_RENDERER_T& renderer, int direction) = nullptr;
    // The control is a stop of the keyboard focus (Tab and Shift+Tab).
    bool takes_focus = false;
    // Space does what a click does (Return always does).
    bool space_clicks = false;
    // What a screen reader calls the control; ignored for kinds it is not told about.
    juce::AccessibilityRole role = juce::AccessibilityRole::ignored;
    // What a screen reader may do with the control; each does what a click does.
    std::vector<juce::AccessibilityActionType> actions;
    CONTROL_VALUE_E value = CONTROL_VALUE_E::none;
    // The node carries a text editor for its whole life, covering it and taking the mouse and
    // the typing; screen readers are told about the editor in place of the node.
    bool has_text_editor = false;
    // While toggled on, the node's box is drawn in its active fill.
    bool draws_toggled = false;
    // The control's events carry text the view files under the control's name; they never
    // reach the view state machine.
    bool files_text = false;
};

// The behaviour of `kind`; the button's for any kind not in the table.
const CONTROL_KIND_T& control_kind_for (const juce::String& kind);
} // namespace sonvella
