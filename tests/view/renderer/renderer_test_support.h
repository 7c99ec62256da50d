// Helpers for the node renderer tests: node records made in code or taken from the embedded
// design, renderers on a window that record their control events (read through the
// accessibility tree, accessible_tree.h), snapshots, and synthetic mouse input
// delivered the way the framework routes it (to the component that takes clicks at a point), and
// pop-up menus kept inside a component.
#pragma once

#include "base/named_resource.h"
#include "support/desktop_host.h"
#include "support/message_loop.h"
#include "view/accessible_tree.h"
#include "view/design/design_parser.h"
#include "view/renderer/figma_node_renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace sonvella::test
{
inline FIGMA_NODE_T make_box (float x, float y, float w, float h)
{
    FIGMA_NODE_T node;
    node.type = "FRAME";
    node.x = x;
    node.y = y;
    node.w = w;
    node.h = h;
    return node;
}

inline FIGMA_NODE_T make_text (float x, float y, float w, float h, const juce::String& characters)
{
    auto node = make_box (x, y, w, h);
    node.type = "TEXT";
    node.characters = characters;
    return node;
}

inline FIGMA_NODE_T make_control (const juce::String& kind, const juce::String& control_name, float w, float h)
{
    auto node = make_box (0.0f, 0.0f, w, h);
    node.interactive = true;
    node.kind = kind;
    node.control_name = control_name;
    node.trigger = control_name + "_" + kind + "_click";
    return node;
}

// The MAIN_VIEW tree of the embedded design document.
inline FIGMA_NODE_T main_view_node()
{
    int size = 0;
    const auto* data = get_named_resource ("design_json", size);
    EXPECT_NE (data, nullptr);
    auto node = parse_figma_json (juce::String::fromUTF8 (data, size));
    EXPECT_TRUE (node.has_value());
    return node.value_or (FIGMA_NODE_T {});
}

// A renderer of `node` inside a tree of its own (a bare frame of the node's size around it, as
// every control of the design lies inside its state's root), shown on a window of that size as
// the main view shows its active tree. Its events land in `events`; `root` is the tree's root.
struct RECORDING_RENDERER_T
{
    explicit RECORDING_RENDERER_T (const FIGMA_NODE_T& node)
        : root (std::make_unique<FIGMA_NODE_RENDERER_T> (frame_around (node), [this] (const CONTROL_EVENT_T& e) { events.push_back (e); })),
          window (*root, std::max (1, juce::roundToInt (node.w)), std::max (1, juce::roundToInt (node.h)))
    {
        root->setBounds (0, 0, juce::roundToInt (node.w), juce::roundToInt (node.h));
    }

    // The renderer of the node itself.
    FIGMA_NODE_RENDERER_T& control() const
    {
        return dynamic_cast<FIGMA_NODE_RENDERER_T&> (*root->getChildComponent (0));
    }

    static FIGMA_NODE_T frame_around (FIGMA_NODE_T node)
    {
        auto frame = make_box (0.0f, 0.0f, node.w, node.h);
        node.x = 0.0f;
        node.y = 0.0f;
        frame.children.push_back (node);
        return frame;
    }

    std::vector<CONTROL_EVENT_T> events;
    std::unique_ptr<FIGMA_NODE_RENDERER_T> root;
    DESKTOP_HOST_T window;
};

inline juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

inline juce::MouseEvent make_mouse_event (juce::Component& target, juce::Point<int> position,
                                          juce::ModifierKeys modifiers, juce::Point<int> down_position)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                             position.toFloat(), modifiers,
                             juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY,
                             &target, &target, now, down_position.toFloat(), now, 1, position != down_position);
}

// Mouse input given in `root`'s coordinates. A press goes to the component that takes clicks at
// that point; the release goes to the same component, wherever it happens, as with a real mouse.
class MOUSE_T
{
public:
    explicit MOUSE_T (juce::Component& root_to_use)
        : root (root_to_use)
    {
    }

    juce::Component* press (juce::Point<int> at)
    {
        target = root.getComponentAt (at);

        if (target != nullptr)
        {
            down_position = target->getLocalPoint (&root, at);
            target->mouseDown (make_mouse_event (*target, down_position, juce::ModifierKeys::leftButtonModifier, down_position));
        }

        return target;
    }

    void release (juce::Point<int> at)
    {
        if (target == nullptr)
            return;

        const auto position = target->getLocalPoint (&root, at);
        target->mouseUp (make_mouse_event (*target, position, juce::ModifierKeys::leftButtonModifier, down_position));
        target = nullptr;
    }

    void click (juce::Point<int> at)
    {
        press (at);
        release (at);
    }

    // One wheel notch (dy > 0: away from the user) over the point.
    juce::Component* wheel (juce::Point<int> at, float dy)
    {
        auto* under = root.getComponentAt (at);

        if (under != nullptr)
        {
            const auto position = under->getLocalPoint (&root, at);
            juce::MouseWheelDetails details {};
            details.deltaX = 0.0f;
            details.deltaY = dy;
            under->mouseWheelMove (make_mouse_event (*under, position, {}, position), details);
        }

        return under;
    }

private:
    juce::Component& root;
    juce::Component* target = nullptr;
    juce::Point<int> down_position;
};
// While it lives, pop-up menus open as children of `host` instead of in windows of their own,
// so the tests need no desktop windows.
class MENU_HOST_T final : public juce::LookAndFeel_V4
{
public:
    MENU_HOST_T()
    {
        host.setBounds (0, 0, 1920, 1080);
        juce::LookAndFeel::setDefaultLookAndFeel (this);
    }

    ~MENU_HOST_T() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        EXPECT_TRUE (test::run_until ([this] { return open_menus() == 0; }));
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override { return &host; }

    int open_menus() const { return host.getNumChildComponents(); }

    juce::Component host;
};
} // namespace sonvella::test
