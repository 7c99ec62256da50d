/*
 * Gives each watch one timer thread that waits on the condition variable until the deadline or
 * until the destructor sets ended. Only a deadline that comes first marks expired and calls
 * expire, after the lock is released.
 */
#include "base/threads/deadline_watch.h"

#include <system_error>

namespace sonvella
{
DEADLINE_WATCH_T::DEADLINE_WATCH_T (int deadline_ms, std::function<void()> on_expiry)
    : expire (std::move (on_expiry))
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (deadline_ms);

    try
    {
        watcher = std::thread ([this, deadline] { watch_until (deadline); });
    }
    catch (const std::system_error&)
    {
        // No watcher thread: is_watching() says so.
    }
}

DEADLINE_WATCH_T::~DEADLINE_WATCH_T()
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        ended = true;
    }

    wake.notify_all();

    if (watcher.joinable())
        watcher.join();
}

bool DEADLINE_WATCH_T::has_expired()
{
    const std::lock_guard<std::mutex> hold (lock);
    return expired;
}

void DEADLINE_WATCH_T::watch_until (std::chrono::steady_clock::time_point deadline)
{
    {
        std::unique_lock<std::mutex> hold (lock);

        // The predicate is checked before any wait, so an ended already set returns at once; true
        // means ended won, false means the deadline passed.
        if (wake.wait_until (hold, deadline, [this] { return ended; }))
            return;

        expired = true;
    }

    expire();
}
} // namespace sonvella
