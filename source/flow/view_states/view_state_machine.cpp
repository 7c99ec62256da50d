/*
 * Runs one step of the view state machine. A trigger name is resolved, the transition for the
 * current state and that trigger is found, and its optional action may override the table's next
 * state. The result is then stored in the context.
 */
#include "flow/view_states/view_state_machine.h"

#include "base/log/file_log.h"
#include "flow/app_context.h"
#include "flow/view_states/transition_table.h"

namespace sonvella
{
namespace
{
// Whether a view state has the value. The switch names every state, so a state added without a
// case here draws the compiler's warning.
constexpr bool is_view_state (int32_t value)
{
    switch (static_cast<VIEW_STATE_E> (value))
    {
        case MAIN_VIEW:
        case MIDI_FULL_VIEW:
        case ONBOARDING_WELCOME:
        case ONBOARDING_AGREEMENTS:
        case ONBOARDING_SIGN_IN_EMAIL:
        case ONBOARDING_SIGN_IN_CODE:
        case ONBOARDING_NOT_INVITED:
        case MIXER_VIEW:
        case ARRANGER_VIEW:
        case RECORDINGS_VIEW:
            return true;
    }

    return false;
}

// If KEEP_NEXT_STATE equalled a state's value, no action could ever choose that state.
static_assert (! is_view_state (KEEP_NEXT_STATE), "an action's \"keep the table's next state\" must not be a state's value");
} // namespace

void dispatch_trigger (const juce::String& name, APP_CONTEXT_T* context)
{
    jassert (context != nullptr);

    const auto trigger = trigger_from_name (name);

    if (! trigger.has_value())
    {
        log_line ("[VIEW_SM] unknown trigger: " + name);
        return;
    }

    const auto* transition = find_transition (context->current_state.load(), *trigger);

    if (transition == nullptr)
        return;

    auto next_state = transition->next_state;

    if (transition->action != nullptr)
    {
        // An action returning ONBOARDING_SIGN_IN_EMAIL replaces the row's next state, while one
        // returning KEEP_NEXT_STATE leaves it.
        const auto chosen = transition->action (*trigger, context);

        if (chosen != KEEP_NEXT_STATE)
            next_state = chosen;
    }

    // The state is stored even when it equals the current one.
    context->set_current_state (next_state);
}
} // namespace sonvella
