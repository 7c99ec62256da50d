// The state machine's own actions, which need no backend: the default logging action, the two
// agreement toggles, and the onboarding steps welcome -> agreements -> e-mail sign-in.
#pragma once

#include "flow/view_states/view_sm_action.h"

namespace sonvella
{
// Logs the trigger's name; the table alone decides the next state.
int32_t on_other_trigger (int32_t trigger, APP_CONTEXT_T* context);

// Invert agreed_to_privacy / agreed_to_terms and log the new value.
int32_t on_accept_privacy (int32_t trigger, APP_CONTEXT_T* context);
int32_t on_accept_terms (int32_t trigger, APP_CONTEXT_T* context);

// Always ONBOARDING_WELCOME.
int32_t on_back_to_welcome (int32_t trigger, APP_CONTEXT_T* context);

// ONBOARDING_SIGN_IN_EMAIL once both agreements are given, else ONBOARDING_AGREEMENTS.
int32_t on_continue (int32_t trigger, APP_CONTEXT_T* context);

// Always ONBOARDING_AGREEMENTS.
int32_t on_get_started (int32_t trigger, APP_CONTEXT_T* context);
} // namespace sonvella
