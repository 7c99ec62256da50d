#include "flow/signin/session_follow.h"

#include "backend/auth/auth_session.h"
#include "base/log/file_log.h"
#include "flow/signin/google_signin.h"
#include "flow/signin/sign_in.h"

namespace sonvella
{
SESSION_FOLLOWER_T::SESSION_FOLLOWER_T (APP_CONTEXT_T& context_to_follow)
    : context (context_to_follow)
{
    watch->add_listener (*this);
}

SESSION_FOLLOWER_T::~SESSION_FOLLOWER_T()
{
    watch->remove_listener (*this);
}

void SESSION_FOLLOWER_T::session_changed()
{
    const auto session = auth_session();

    if (! session_is_valid (session))
        return;

    // The sign-in the poll waits for finished elsewhere (a Google page's link opens the
    // stand-alone program, not a host): the poll's next reply is dropped and no poll follows.
    if (google_signin_in_flight.exchange (false))
        log_line ("[oauth] a session was stored meanwhile; polling ends");

    {
        const juce::ScopedLock hold (context.lock);

        if (context.signed_in.load() && context.user_email == session.user_email && context.user_role == session.user_role)
            return;
    }

    complete_sign_in (context, session.user_email, session.user_role);
    log_line ("[auth] following the stored session: signed in as " + session.user_email + " (role=" + session.user_role + ")");
}
} // namespace sonvella
