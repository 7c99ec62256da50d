// Sign-in with a one-time code sent by e-mail: the state-machine actions that ask for a code, ask
// again and check it, and the handlers of their backend replies.
#pragma once

#include "backend/auth/auth_result.h"
#include "flow/view_states/view_sm_action.h"

namespace sonvella
{
// Actions of the view state machine.
int32_t on_send_code (int32_t trigger, APP_CONTEXT_T* context);
int32_t on_resend_code (int32_t trigger, APP_CONTEXT_T* context);
int32_t on_verify_code (int32_t trigger, APP_CONTEXT_T* context);

// Reply handlers, run on the message thread.
void on_request_code_reply (APP_CONTEXT_T& context, const juce::String& email, const AUTH_RESULT_T& result);
void on_resend_reply (APP_CONTEXT_T& context, const AUTH_RESULT_T& result);
void on_verify_code_reply (APP_CONTEXT_T& context, const juce::String& email, const AUTH_RESULT_T& result);
} // namespace sonvella
