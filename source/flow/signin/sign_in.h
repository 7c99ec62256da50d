// Completing a sign-in: the one place where the context becomes signed in and the main view is
// shown, whether the sign-in came from an e-mail code, from Google or from the stored session.
#pragma once

#include "flow/app_context.h"

namespace sonvella
{
// The session a sign-in stores lasts this long.
inline constexpr juce::int64 SESSION_LIFETIME_MS = 24LL * 60 * 60 * 1000;

// Stores the session for the next start when `access_token` is given (it lasts
// SESSION_LIFETIME_MS from now), notes the user's e-mail and role in the context, sets the
// signed-in flag and moves the view to MAIN_VIEW. A resumed session passes no token: its file
// stays as it is. A session too large to be read back at the next start is refused: false, one
// log line, and nothing changes. Message thread.
bool complete_sign_in (APP_CONTEXT_T& context,
                       const juce::String& email,
                       const juce::String& role,
                       const juce::String& access_token = {});
} // namespace sonvella
