// The state machine's own actions, which need no backend: the default logging action, the two
// agreement toggles, the onboarding steps welcome -> agreements -> e-mail sign-in, and the links
// to pages of the product website.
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

// Open the waiting list (the website's root), the privacy page and the terms (support) page. None
// sends a request or changes the view.
int32_t on_join_waitlist (int32_t trigger, APP_CONTEXT_T* context);
int32_t on_open_privacy_link (int32_t trigger, APP_CONTEXT_T* context);
int32_t on_open_terms_link (int32_t trigger, APP_CONTEXT_T* context);
} // namespace sonvella
