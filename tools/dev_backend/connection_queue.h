// How the server runs its connections: each on a worker of the library's thread pool, at most
// `max_connections` at once. The library's own pool (in the version Debian ships) queues every
// accepted connection without limit, so slow clients that hold all workers leave everyone else
// waiting; here a connection over the limit is handed back at once on the accepting thread,
// marked so that the server answers it with a refusal instead of reading it.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <functional>
#include <mutex>

namespace dev_backend
{
class CONNECTION_QUEUE_T final : public httplib::TaskQueue
{
public:
    explicit CONNECTION_QUEUE_T (size_t max_connections);

    void enqueue (std::function<void()> fn) override;
    void shutdown() override;

    // True while the calling thread runs a connection that is over the limit.
    static bool is_over_limit();

private:
    const size_t max_connections;
    httplib::ThreadPool pool;
    std::mutex mutex;
    size_t open = 0;
};
} // namespace dev_backend
