#include "flow/signin/sign_in.h"

#include "backend/auth/auth_session.h"
#include "flow/view_states/view_state.h"

namespace sonvella
{
void complete_sign_in (APP_CONTEXT_T& context,
                       const juce::String& email,
                       const juce::String& role,
                       const juce::String& access_token)
{
    if (access_token.isNotEmpty())
        save_session (auth_session(), access_token, email, role, juce::Time::currentTimeMillis() + SESSION_LIFETIME_MS);

    {
        const juce::ScopedLock hold (context.lock);
        context.user_email = email;
        context.user_role = role;
    }

    context.signed_in = true;
    context.set_current_state (MAIN_VIEW);
}
} // namespace sonvella
