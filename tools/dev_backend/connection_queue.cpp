#include "connection_queue.h"

namespace dev_backend
{
namespace
{
thread_local bool running_over_limit = false;
} // namespace

// As many workers as connections may be open, so a connection taken in never waits for one.
CONNECTION_QUEUE_T::CONNECTION_QUEUE_T (size_t most_connections)
    : max_connections (most_connections),
      pool (most_connections)
{
}

void CONNECTION_QUEUE_T::enqueue (std::function<void()> fn)
{
    {
        const std::lock_guard<std::mutex> hold (mutex);

        if (open < max_connections)
        {
            ++open;
            pool.enqueue ([this, fn = std::move (fn)] {
                fn();
                const std::lock_guard<std::mutex> hold_again (mutex);
                --open;
            });
            return;
        }
    }

    running_over_limit = true;
    fn();
    running_over_limit = false;
}

void CONNECTION_QUEUE_T::shutdown()
{
    pool.shutdown();
}

bool CONNECTION_QUEUE_T::is_over_limit()
{
    return running_over_limit;
}
} // namespace dev_backend
