#include "view/focus/focus_ring_scope.h"

#include "view/focus/focus_ring.h"

namespace sonvella
{
FOCUS_RING_SCOPE_T::FOCUS_RING_SCOPE_T (juce::Component& scope_component)
    : component (scope_component)
{
    // Also told of clicks on every component inside, before they reach the clicked one's parents.
    component.addMouseListener (&click_watch, true);
}

FOCUS_RING_SCOPE_T::~FOCUS_RING_SCOPE_T()
{
    component.removeMouseListener (&click_watch);
}

void FOCUS_RING_SCOPE_T::focus_taken (juce::Component& control, float corner_radius, juce::Component::FocusChangeType cause)
{
    // A click moves the focus before the click itself is reported: the ring must not flash up.
    if (cause == juce::Component::focusChangedByMouseClick)
        in_use = false;
    else if (cause == juce::Component::focusChangedByTabKey)
        in_use = true;

    if (focused_control.getComponent() != &control)
    {
        ring.reset();
        focused_control = &control;
        focused_corner_radius = corner_radius;
    }

    update_ring();
}

void FOCUS_RING_SCOPE_T::focus_left (juce::Component& control)
{
    if (focused_control.getComponent() != &control)
        return;

    ring.reset();
    focused_control = nullptr;
}

void FOCUS_RING_SCOPE_T::keyboard_used()
{
    set_keyboard_in_use (true);
}

void FOCUS_RING_SCOPE_T::set_keyboard_in_use (bool use)
{
    if (in_use == use)
        return;

    in_use = use;
    update_ring();
}

void FOCUS_RING_SCOPE_T::update_ring()
{
    auto* control = focused_control.getComponent();

    if (! in_use || control == nullptr)
    {
        ring.reset();
        return;
    }

    if (ring == nullptr)
        ring = make_focus_ring (*control, focused_corner_radius);
}
} // namespace sonvella
