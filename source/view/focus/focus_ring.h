// The ring that marks the control holding the keyboard focus: drawn just outside the control's
// box, following its corner radius, in the design's accent colour. It is JUCE's FocusOutline,
// so it sits above the control in the control's parent and follows the control around.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace sonvella
{
inline const juce::Colour FOCUS_RING_COLOUR { 68, 136, 255 };
// Design units between the control's box and the ring, and the ring's width.
constexpr float FOCUS_RING_GAP = 2.0f;
constexpr float FOCUS_RING_WIDTH = 2.0f;

// A ring around `control` (whose box has this corner radius) for as long as it is kept.
std::unique_ptr<juce::FocusOutline> make_focus_ring (juce::Component& control, float corner_radius);
} // namespace sonvella
