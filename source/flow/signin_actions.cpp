/*
 * Every sign-in and website button gets its table action here by handing the trigger and context
 * on to on_other_trigger unchanged. The transition table's next state for that trigger therefore
 * stays in force, and any real work for these buttons would go in these bodies.
 */
#include "flow/signin_actions.h"

#include "flow/view_sm_actions.h"

namespace sonvella
{
// Placeholders: each logs "[VIEW_SM] trigger=<name>" and returns KEEP_NEXT_STATE.

int32_t on_send_code (int32_t trigger, APP_CONTEXT_T* context)
{
    return on_other_trigger (trigger, context);
}

int32_t on_resend_code (int32_t trigger, APP_CONTEXT_T* context)
{
    return on_other_trigger (trigger, context);
}

int32_t on_verify_code (int32_t trigger, APP_CONTEXT_T* context)
{
    return on_other_trigger (trigger, context);
}

int32_t on_join_waitlist (int32_t trigger, APP_CONTEXT_T* context)
{
    return on_other_trigger (trigger, context);
}

int32_t on_open_privacy_link (int32_t trigger, APP_CONTEXT_T* context)
{
    return on_other_trigger (trigger, context);
}

int32_t on_open_terms_link (int32_t trigger, APP_CONTEXT_T* context)
{
    return on_other_trigger (trigger, context);
}

// The Google button's table row maps each state to itself, so with this body a press leaves the
// view where it is.
int32_t on_google_signin (int32_t trigger, APP_CONTEXT_T* context)
{
    return on_other_trigger (trigger, context);
}
} // namespace sonvella
