/*
 * Keeps a two-way map between accessibility handlers and the numeric ids in their object paths,
 * and derives from JUCE's tree the tree that clients walk. Ids come from a counter that starts at
 * 1 and never reuses a value, so a path freed by forget never names another handler. find turns a
 * path back into a handler only through the id map, so a handler comes back only while it is
 * registered. children_of leaves out empty holders, and index_in_parent counts within that
 * filtered list.
 */
#include "platform/accessibility/linux/atspi_objects.h"

#include "platform/accessibility/linux/atspi_mapping.h"

#include <algorithm>
#include <cstring>

namespace sonvella
{
std::string ATSPI_OBJECTS_T::path_of (const juce::AccessibilityHandler* handler)
{
    if (handler == nullptr)
        return ROOT_PATH;

    // try_emplace leaves an existing entry untouched, so a handler asked for twice keeps its first
    // id, and next_id advances only when one is added. For example, the first handler gets
    // "/org/a11y/atspi/accessible/1".
    auto [entry, added] = ids.try_emplace (handler, next_id);

    if (added)
        handlers[next_id++] = const_cast<juce::AccessibilityHandler*> (handler);

    return std::string (PATH_PREFIX) + "/" + std::to_string (entry->second);
}

bool ATSPI_OBJECTS_T::find (const char* path, juce::AccessibilityHandler*& handler) const
{
    handler = nullptr;

    if (path == nullptr)
        return false;

    // The root path succeeds with handler left nullptr, which stands for the application.
    if (std::strcmp (path, ROOT_PATH) == 0)
        return true;

    const auto prefix_length = std::strlen (PATH_PREFIX);

    if (std::strncmp (path, PATH_PREFIX, prefix_length) != 0 || path[prefix_length] != '/')
        return false;

    const char* digits = path + prefix_length + 1;

    // Rejects an empty suffix, a leading zero and any non-digit, so each id has one spelling. The
    // 18-digit limit keeps stoull within range. For example, "/7" parses, but "/07" and "/7a" do
    // not.
    if (*digits == '\0' || *digits == '0' || std::strspn (digits, "0123456789") != std::strlen (digits)
        || std::strlen (digits) > 18)
        return false;

    const auto found = handlers.find (std::stoull (digits));

    if (found == handlers.end())
        return false;

    handler = found->second;
    return true;
}

std::string ATSPI_OBJECTS_T::forget (const juce::AccessibilityHandler& handler)
{
    const auto found = ids.find (&handler);

    if (found == ids.end())
        return {};

    auto path = std::string (PATH_PREFIX) + "/" + std::to_string (found->second);
    // Both maps are erased together, so find cannot return the dropped handler.
    handlers.erase (found->second);
    ids.erase (found);
    return path;
}

bool ATSPI_OBJECTS_T::is_known (const juce::AccessibilityHandler& handler) const
{
    return ids.count (&handler) != 0;
}

namespace
{
// A component that only holds others and says nothing (no role, no title, no children, nothing to
// do): a screen reader would stop at an empty "unknown" there, so it is left out of the tree.
bool is_empty_holder (const juce::AccessibilityHandler& handler)
{
    return handler.getRole() == juce::AccessibilityRole::unspecified && handler.getTitle().isEmpty()
        && handler.getDescription().isEmpty() && atspi_actions_of (handler).empty()
        && handler.getValueInterface() == nullptr && handler.getTextInterface() == nullptr
        && handler.getChildren().empty();
}
} // namespace

std::vector<juce::AccessibilityHandler*> ATSPI_OBJECTS_T::children_of (const juce::AccessibilityHandler* handler)
{
    if (handler != nullptr)
    {
        // An empty holder has no children by its own test, so dropping it hides nothing beneath
        // it.
        auto children = handler->getChildren();
        children.erase (std::remove_if (children.begin(), children.end(),
                                        [] (const juce::AccessibilityHandler* child) { return is_empty_holder (*child); }),
                        children.end());
        return children;
    }

    std::vector<juce::AccessibilityHandler*> windows;
    auto& desktop = juce::Desktop::getInstance();

    // The application's children are the visible desktop components whose handler exists and is
    // not ignored.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != nullptr && window->isVisible())
            if (auto* window_handler = window->getAccessibilityHandler(); window_handler != nullptr && ! window_handler->isIgnored())
                windows.push_back (window_handler);

    return windows;
}

juce::AccessibilityHandler* ATSPI_OBJECTS_T::parent_of (const juce::AccessibilityHandler& handler)
{
    return handler.getParent();
}

int ATSPI_OBJECTS_T::index_in_parent (const juce::AccessibilityHandler& handler)
{
    // A handler missing from the filtered list, such as an empty holder or a hidden top-level
    // window, gets -1.
    const auto siblings = children_of (parent_of (handler));
    const auto found = std::find (siblings.begin(), siblings.end(), &handler);
    return found == siblings.end() ? -1 : (int) std::distance (siblings.begin(), found);
}

juce::AccessibilityHandler* ATSPI_OBJECTS_T::window_of (juce::AccessibilityHandler& handler)
{
    auto* window = &handler;

    while (auto* parent = window->getParent())
        window = parent;

    return window;
}
} // namespace sonvella
