// The view state machine's entry point: turns a trigger name from the view into an action and a
// new view state in the application context.
#pragma once

#include <juce_core/juce_core.h>

namespace sonvella
{
class APP_CONTEXT_T;

// Looks up the row of the context's current state and the trigger, runs its action and stores
// the next state. Unknown names are logged and ignored; a current state outside the table
// changes nothing. Message thread only.
void dispatch_trigger (const juce::String& name, APP_CONTEXT_T* context);
} // namespace sonvella
