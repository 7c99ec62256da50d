#include "flow/signin/sign_in.h"

#include "backend/auth/auth_session.h"
#include "flow/view_states/view_state.h"

namespace sonvella
{
bool complete_sign_in (APP_CONTEXT_T& context,
                       const juce::String& email,
                       const juce::String& role,
                       const juce::String& access_token)
{
    // A sign-in that could not be resumed at the next start is no sign-in at all.
    if (access_token.isNotEmpty()
        && ! save_session (auth_session(), access_token, email, role, juce::Time::currentTimeMillis() + SESSION_LIFETIME_MS))
        return false;

    {
        const juce::ScopedLock hold (context.lock);
        context.user_email = email;
        context.user_role = role;
    }

    context.signed_in = true;
    context.set_current_state (MAIN_VIEW);
    return true;
}
} // namespace sonvella
