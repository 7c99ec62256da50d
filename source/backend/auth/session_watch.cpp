#include "backend/auth/session_watch.h"

namespace sonvella
{
SESSION_WATCH_T::SESSION_WATCH_T()
    : announced (auth_session())
{
    startTimer (LOOK_INTERVAL_MS);
}

SESSION_WATCH_T::~SESSION_WATCH_T()
{
    stopTimer();
}

void SESSION_WATCH_T::add_listener (LISTENER_T& listener)
{
    listeners.add (&listener);
}

void SESSION_WATCH_T::remove_listener (LISTENER_T& listener)
{
    listeners.remove (&listener);
}

// Reading the file costs an open, a read of a few hundred bytes and a close; nothing is parsed
// unless it changed.
void SESSION_WATCH_T::timerCallback()
{
    refresh_session();

    const auto& session = auth_session();

    if (same_session (session, announced))
        return;

    announced = session;
    listeners.call ([] (LISTENER_T& listener) { listener.session_changed(); });
}
} // namespace sonvella
