// The design view as a screen reader finds it, for tests: the elements of a tree on a window,
// found by title (and role), with their state, value and actions (JUCE's AccessibilityHandler).
// Tests read and drive the controls this way rather than through the renderer's own members.
// The framework builds accessibility elements only for components on a window.
#pragma once

#include "support/desktop_host.h"
#include "view/renderer/figma_node_renderer.h"

#include <gtest/gtest.h>

#include <optional>

namespace sonvella::test
{
using ROLE = juce::AccessibilityRole;

// Every element below `handler`, depth first in reading order.
inline void collect_elements (juce::AccessibilityHandler& handler, std::vector<juce::AccessibilityHandler*>& found)
{
    for (auto* child : handler.getChildren())
    {
        found.push_back (child);
        collect_elements (*child, found);
    }
}

// The first element below `root` with this title (and role, when given); null when none.
inline juce::AccessibilityHandler* find_element (juce::Component& root, const juce::String& title,
                                                 std::optional<ROLE> role = std::nullopt)
{
    auto* handler = root.getAccessibilityHandler();

    if (handler == nullptr)
        return nullptr;

    std::vector<juce::AccessibilityHandler*> elements;
    collect_elements (*handler, elements);

    for (auto* element : elements)
        if (element->getTitle() == title && (! role.has_value() || element->getRole() == *role))
            return element;

    return nullptr;
}

// The component of the element below `root` with this title (and role); the test fails without one.
inline juce::Component& element_component (juce::Component& root, const juce::String& title,
                                           std::optional<ROLE> role = std::nullopt)
{
    auto* element = find_element (root, title, role);
    EXPECT_NE (element, nullptr) << "no element titled " << title;
    return element != nullptr ? element->getComponent() : root;
}

// The control titled so below `root`, as the renderer it is.
inline FIGMA_NODE_RENDERER_T& control (juce::Component& root, const juce::String& title)
{
    auto* renderer = dynamic_cast<FIGMA_NODE_RENDERER_T*> (&element_component (root, title));
    EXPECT_NE (renderer, nullptr) << title << " is no node of the design";
    return renderer != nullptr ? *renderer : dynamic_cast<FIGMA_NODE_RENDERER_T&> (root);
}

// The text editor titled so below `root` (a text input, or a number box's open editor); null when none.
inline juce::TextEditor* text_editor (juce::Component& root, const juce::String& title)
{
    auto* element = find_element (root, title, ROLE::editableText);
    return element != nullptr ? dynamic_cast<juce::TextEditor*> (&element->getComponent()) : nullptr;
}

// What a screen reader reads of a component: its element's state and value.
inline juce::AccessibleState state_of (juce::Component& component)
{
    auto* handler = component.getAccessibilityHandler();
    EXPECT_NE (handler, nullptr);
    return handler != nullptr ? handler->getCurrentState() : juce::AccessibleState();
}

inline bool is_checked (juce::Component& component)
{
    return state_of (component).isChecked();
}

inline juce::String value_of (juce::Component& component)
{
    auto* handler = component.getAccessibilityHandler();
    auto* value = handler != nullptr ? handler->getValueInterface() : nullptr;
    EXPECT_NE (value, nullptr) << "no value";
    return value != nullptr ? value->getCurrentValueAsString() : juce::String();
}

// The title of the element a component is, or of the nearest one around it; "<none>" without one.
inline juce::String title_of (juce::Component* component)
{
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (auto* handler = c->getAccessibilityHandler(); handler != nullptr && ! handler->isIgnored())
            return handler->getTitle();

    return "<none>";
}
} // namespace sonvella::test
