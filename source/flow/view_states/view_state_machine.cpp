#include "flow/view_states/view_state_machine.h"

#include "base/log/file_log.h"
#include "flow/app_context.h"
#include "flow/view_states/transition_table.h"

namespace sonvella
{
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
        const auto chosen = transition->action (*trigger, context);

        if (chosen != KEEP_NEXT_STATE)
            next_state = chosen;
    }

    context->set_current_state (next_state);
}
} // namespace sonvella
