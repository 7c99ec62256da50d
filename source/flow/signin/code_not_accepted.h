// What the code screen tells a user whose code signed nobody in: the screen moves to the main view
// as soon as Verify is pressed, so a reply that refuses the code, or a session that cannot be
// kept, brings the user back to the code screen with an alert in the program's own words.
#pragma once

#include "backend/auth/auth_result.h"
#include "flow/app_context.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace sonvella
{
// Why a verify reply signed nobody in.
enum CODE_NOT_ACCEPTED_E : int
{
    // The reply refused the code or could not be had: its `error` and status say which.
    VERIFY_REPLY_FAILED = 0,
    // The reply was ok but carried no token.
    VERIFY_REPLY_WITHOUT_TOKEN = 1,
    // The session the reply gave could not be stored for the next start.
    SESSION_NOT_STORED = 2
};

// The alert for `why`; `result` is the verify reply. A refused code ("Code not accepted") says
// whether it was wrong or has expired; a backend that could not be reached, failed or gave no
// session is "Sign in unavailable", as for Google sign-in.
juce::MessageBoxOptions code_not_accepted_options (CODE_NOT_ACCEPTED_E why, const AUTH_RESULT_T& result);

// Unless the user was signed in meanwhile (by Google or a link): one log line, the view back on
// ONBOARDING_SIGN_IN_CODE, where "Resend code" gives a new code, and the alert, shown without
// waiting. Message thread.
void return_to_code_screen (APP_CONTEXT_T& context, CODE_NOT_ACCEPTED_E why, const AUTH_RESULT_T& result);
} // namespace sonvella
