/*
 * Follows the stored session: each file notice makes look() refresh the process-wide session and
 * tell listeners only when it differs from the last one announced.
 */
#include "backend/auth/session_watch.h"

namespace sonvella
{
SESSION_WATCH_T::SESSION_WATCH_T()
    : announced (auth_session())
{
    // With an empty path no notice is made, so look() never runs.
    if (const auto file = existing_session_file(); file.getFullPathName().isNotEmpty())
        notice = std::make_unique<SESSION_FILE_NOTICE_T> (file, [this] { look(); });
}

void SESSION_WATCH_T::add_listener (LISTENER_T& listener)
{
    listeners.add (&listener);
}

void SESSION_WATCH_T::remove_listener (LISTENER_T& listener)
{
    listeners.remove (&listener);
}

void SESSION_WATCH_T::look()
{
    refresh_session();

    const auto& session = auth_session();

    if (same_session (session, announced))
        return;

    announced = session;
    listeners.call ([] (LISTENER_T& listener) { listener.session_changed(); });
}
} // namespace sonvella
