// Where the focus ring of the controls inside one component (the main view) is shown: only
// while the keyboard is in use there, as desktop toolkits do. A key that moves or uses the focus
// shows it, the next mouse click hides it again; the focus itself moves as always, so keyboard
// and screen-reader users find it on the first control of every screen. A component becomes such
// a scope by deriving from this class; the controls inside find it among their parents.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace sonvella
{
class FOCUS_RING_SCOPE_T
{
public:
    // `scope_component` is the component deriving from this class; clicks anywhere inside it
    // hide the ring.
    explicit FOCUS_RING_SCOPE_T (juce::Component& scope_component);
    virtual ~FOCUS_RING_SCOPE_T();

    // `control` (a box with this corner radius) holds the focus, itself or in a child of its
    // own, which came to it for `cause`: the ring goes around it while the keyboard is in use.
    void focus_taken (juce::Component& control, float corner_radius, juce::Component::FocusChangeType cause);

    // `control` holds the focus no more.
    void focus_left (juce::Component& control);

    // A key moved or used the focus: the ring shows from now on.
    void keyboard_used();

    bool keyboard_in_use() const noexcept { return in_use; }

private:
    struct CLICK_WATCH_T final : public juce::MouseListener
    {
        explicit CLICK_WATCH_T (FOCUS_RING_SCOPE_T& owner_to_tell)
            : owner (owner_to_tell)
        {
        }
        void mouseDown (const juce::MouseEvent&) override { owner.set_keyboard_in_use (false); }
        FOCUS_RING_SCOPE_T& owner;
    };

    void set_keyboard_in_use (bool use);
    void update_ring();

    juce::Component& component;
    CLICK_WATCH_T click_watch { *this };
    bool in_use = false;
    juce::Component::SafePointer<juce::Component> focused_control;
    float focused_corner_radius = 0.0f;
    std::unique_ptr<juce::FocusOutline> ring;

    JUCE_DECLARE_NON_COPYABLE (FOCUS_RING_SCOPE_T)
};
} // namespace sonvella
