// What a control of the design view reports when it is used, and the callback that receives it.
// Renderers build one event per use and call the callback synchronously on the message thread.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace sonvella
{
struct CONTROL_EVENT_T
{
    juce::String trigger; // the node's trigger name
    juce::String kind; // the node's control kind
    juce::String control_name; // the node's control name
    juce::String event; // "clicked", "state_changed", "value_changed", "selection_changed" or "return_pressed"
    juce::var value; // the event's value; void for "clicked"
};

using CONTROL_CALLBACK_T = std::function<void (const CONTROL_EVENT_T&)>;
} // namespace sonvella
