// An open main view follows the stored session: when the process-wide session becomes a valid
// one (another process or another instance stored a sign-in), the view's context signs in as its
// user and shows the main view, and a Google sign-in this process is still polling for ends, its
// result having arrived elsewhere. A session deleted or expired meanwhile changes nothing here:
// nothing signs an open view out. Message thread.
#pragma once

#include "backend/auth/session_watch.h"
#include "flow/app_context.h"

#include <juce_events/juce_events.h>

namespace sonvella
{
class SESSION_FOLLOWER_T : private SESSION_WATCH_T::LISTENER_T
{
public:
    // Follows from now on; the context's current state is expected to match the stored session
    // already (the view resumed it).
    explicit SESSION_FOLLOWER_T (APP_CONTEXT_T& context);
    ~SESSION_FOLLOWER_T() override;

private:
    void session_changed() override;

    APP_CONTEXT_T& context;
    juce::SharedResourcePointer<SESSION_WATCH_T> watch;

    JUCE_DECLARE_NON_COPYABLE (SESSION_FOLLOWER_T)
};
} // namespace sonvella
