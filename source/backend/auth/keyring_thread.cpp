#include "backend/auth/keyring_thread.h"

#include "base/threads/detached_thread.h"

#include <deque>
#include <mutex>

namespace sonvella
{
namespace
{
struct QUEUE_T
{
    std::mutex lock;
    std::deque<std::function<void()>> jobs;
    bool running = false;
};

// Never destroyed: a job may still be queued while the process exits.
QUEUE_T& queue()
{
    static auto* instance = new QUEUE_T();
    return *instance;
}

// Runs the queued jobs until none is left. A detached thread: quitting waits a bounded time for it.
void run_jobs()
{
    auto& shared = queue();

    for (;;)
    {
        std::function<void()> next;
        {
            const std::lock_guard<std::mutex> hold (shared.lock);

            if (shared.jobs.empty())
            {
                shared.running = false;
                return;
            }

            next = std::move (shared.jobs.front());
            shared.jobs.pop_front();
        }

        next();
    }
}
} // namespace

bool run_on_keyring_thread (std::function<void()> job)
{
    auto& shared = queue();
    {
        const std::lock_guard<std::mutex> hold (shared.lock);
        shared.jobs.push_back (std::move (job));

        if (shared.running)
            return true;

        shared.running = true;
    }

    if (start_detached_thread ("keyring", run_jobs))
        return true;

    const std::lock_guard<std::mutex> hold (shared.lock);
    shared.jobs.clear();
    shared.running = false;
    return false;
}
} // namespace sonvella
