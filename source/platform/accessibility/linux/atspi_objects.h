// The program's accessible objects as AT-SPI 2 names them: the application at
// "/org/a11y/atspi/accessible/root", whose children are the shown top-level windows, and below it
// every accessibility handler of JUCE's tree under a path of its own that stays with that handler
// until it is destroyed. Parents, children and indexes are JUCE's, less the components that only
// hold others and say nothing.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace sonvella
{
class ATSPI_OBJECTS_T
{
public:
    static constexpr const char* ROOT_PATH = "/org/a11y/atspi/accessible/root";
    static constexpr const char* NULL_PATH = "/org/a11y/atspi/null";
    // Every object path of the program begins with this.
    static constexpr const char* PATH_PREFIX = "/org/a11y/atspi/accessible";

    // The path of a handler, given one the first time it is asked for; nullptr is the application.
    std::string path_of (const juce::AccessibilityHandler* handler);

    // What a path names: false for a path of no object (or of a handler that is gone); `handler`
    // is nullptr for the application.
    bool find (const char* path, juce::AccessibilityHandler*& handler) const;

    // Drops a handler that is being destroyed; returns the path it had, empty when it had none.
    std::string forget (const juce::AccessibilityHandler& handler);

    // Whether a handler has a path already (events are sent only for objects a client has seen).
    bool is_known (const juce::AccessibilityHandler& handler) const;

    // The children of an object (nullptr: the application's windows), its parent (nullptr: the
    // application) and its index among its parent's children (-1 when not found).
    static std::vector<juce::AccessibilityHandler*> children_of (const juce::AccessibilityHandler* handler);
    static juce::AccessibilityHandler* parent_of (const juce::AccessibilityHandler& handler);
    static int index_in_parent (const juce::AccessibilityHandler& handler);

    // The handler of the top-level window that holds a handler.
    static juce::AccessibilityHandler* window_of (juce::AccessibilityHandler& handler);

    // The application's parent: the registry's desktop once the program is embedded in it.
    std::string desktop_bus_name;
    std::string desktop_path = NULL_PATH;

private:
    std::unordered_map<const juce::AccessibilityHandler*, std::uint64_t> ids;
    std::unordered_map<std::uint64_t, juce::AccessibilityHandler*> handlers;
    std::uint64_t next_id = 1;
};
} // namespace sonvella
