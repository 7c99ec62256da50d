// How JUCE's accessibility terms read in AT-SPI 2's: the role of a handler, its state set (the two
// 32-bit words of AT-SPI's GetState), and the names of its actions.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <vector>

namespace sonvella
{
// AT-SPI's role number for a handler of this role; a top-level window is a frame.
std::uint32_t atspi_role_of (juce::AccessibilityRole role);

// AT-SPI's role number for a handler: its role's, except that a component on the desktop with no
// role of its own (a plug-in's editor in a host's window) is a frame too.
std::uint32_t atspi_role_of (const juce::AccessibilityHandler& handler);

// A handler's name: its title; a window without one (a plug-in's editor) takes the application's.
juce::String atspi_name_of (const juce::AccessibilityHandler& handler, const juce::String& application_name);

// AT-SPI's English name of a role number ("push button", "check box").
const char* atspi_role_name (std::uint32_t role);

// The AT-SPI states of a handler: enabled, sensitive, visible and showing while its component is
// shown, focusable and focused, checkable and checked, editable or read-only text, and active for
// a window that has the keyboard focus.
std::array<std::uint32_t, 2> atspi_states_of (const juce::AccessibilityHandler& handler);

// Whether the user can see and use a control now: it is showing (itself and every parent visible,
// in a window on the screen, inside its parent's area) and enabled. What a client asks a control
// to do (press it, edit it, focus it) is refused for any other.
bool is_showing (const juce::AccessibilityHandler& handler);
bool is_within_reach (const juce::AccessibilityHandler& handler);

// One state of the set, by AT-SPI's state number.
bool has_atspi_state (const std::array<std::uint32_t, 2>& states, std::uint32_t state);

// The actions a handler offers, in the order AT-SPI numbers them, with the names screen readers
// know ("press", "toggle", "focus", "showMenu").
struct ATSPI_ACTION_T
{
    juce::AccessibilityActionType type;
    const char* name;
};

std::vector<ATSPI_ACTION_T> atspi_actions_of (const juce::AccessibilityHandler& handler);
} // namespace sonvella
