// The state-machine actions of the sign-in flows: e-mail code sign-in, the website links and
// Google sign-in. For now each only logs its trigger and keeps the table's next state.
#pragma once

#include "flow/view_sm_action.h"

namespace sonvella
{
// E-mail sign-in: ask for a code, ask again, check the code.
int32_t on_send_code (int32_t trigger, APP_CONTEXT_T* context);
int32_t on_resend_code (int32_t trigger, APP_CONTEXT_T* context);
int32_t on_verify_code (int32_t trigger, APP_CONTEXT_T* context);

// Pages of the product website.
int32_t on_join_waitlist (int32_t trigger, APP_CONTEXT_T* context);
int32_t on_open_privacy_link (int32_t trigger, APP_CONTEXT_T* context);
int32_t on_open_terms_link (int32_t trigger, APP_CONTEXT_T* context);

// Google sign-in through the browser.
int32_t on_google_signin (int32_t trigger, APP_CONTEXT_T* context);
} // namespace sonvella
