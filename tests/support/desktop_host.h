// A window on the tests' X display holding one component, standing in for the program's window:
// like JUCE's top-level windows it takes the keyboard focus itself when nothing inside wants it.
// Keys are delivered through the window's peer, as the X server's key events are.
//
//     test::DESKTOP_HOST_T window (view, 1280, 720);
//     ASSERT_TRUE (window.take_focus());
//     window.press (juce::KeyPress (juce::KeyPress::tabKey));
//     window.click ({ 10, 10 });
#pragma once

#include "support/message_loop.h"
#include "support/window_focus.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace sonvella::test
{
class DESKTOP_HOST_T
{
public:
    DESKTOP_HOST_T (juce::Component& content_to_hold, int width, int height)
        : content (content_to_hold)
    {
        window.setWantsKeyboardFocus (true);
        window.setBounds (0, 0, width, height);
        content.setBounds (0, 0, width, height);
        window.addAndMakeVisible (content);
        window.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        window.setVisible (true);
    }

    ~DESKTOP_HOST_T()
    {
        window.removeChildComponent (&content);
        window.removeFromDesktop();
    }

    DESKTOP_HOST_T (const DESKTOP_HOST_T&) = delete;
    DESKTOP_HOST_T& operator= (const DESKTOP_HOST_T&) = delete;

    // Gives the window the X server's input focus, as a window manager does with a new window,
    // and waits until JUCE knows it has it.
    bool take_focus()
    {
        return run_until ([this] {
            auto* peer = window.getPeer();

            if (peer == nullptr)
                return false;

            if (! peer->isFocused())
            {
                give_window_focus (peer->getNativeHandle());
                return false;
            }

            // What JUCE does when its window gains the focus with nothing inside holding it.
            if (juce::Component::getCurrentlyFocusedComponent() == nullptr)
                window.grabKeyboardFocus();

            return juce::Component::getCurrentlyFocusedComponent() != nullptr;
        });
    }

    // One key press as the window's peer receives it; true when a component used it.
    bool press (const juce::KeyPress& key)
    {
        auto* peer = window.getPeer();
        return peer != nullptr && peer->handleKeyPress (key);
    }

    // One left click at a point of the window, delivered through its peer as the X server's
    // button events are: mouse listeners and the keyboard focus see it as a real click.
    void click (juce::Point<int> at)
    {
        auto* peer = window.getPeer();

        if (peer == nullptr)
            return;

        const auto position = at.toFloat();
        const auto now = juce::Time::currentTimeMillis();
        const auto send = [&] (juce::ModifierKeys buttons, juce::int64 time) {
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
        };

        send (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), now);
        send (juce::ModifierKeys(), now + 1);
    }

    juce::Component window;

private:
    juce::Component& content;
};
} // namespace sonvella::test
