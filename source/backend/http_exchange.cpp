#include "backend/http_exchange.h"

#include "base/bounded_read.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace sonvella
{
namespace
{
// Cancels the stream when the deadline passes before the watch ends. JUCE's reads block until
// their buffer is full or the transfer ends, and connecting blocks until the reply's head is in,
// so only another thread can stop a trickling server in time; WebInputStream::cancel is made to
// be called from one.
class DEADLINE_WATCH_T
{
public:
    DEADLINE_WATCH_T (juce::WebInputStream& stream_to_watch, int deadline_ms)
        : stream (stream_to_watch)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (deadline_ms);

        try
        {
            watcher = std::thread ([this, deadline] { watch_until (deadline); });
        }
        catch (const std::system_error&)
        {
            // No watcher thread: the caller must not start the exchange.
        }
    }

    ~DEADLINE_WATCH_T()
    {
        {
            const std::lock_guard<std::mutex> hold (lock);
            ended = true;
        }

        wake.notify_all();

        if (watcher.joinable())
            watcher.join();
    }

    DEADLINE_WATCH_T (const DEADLINE_WATCH_T&) = delete;
    DEADLINE_WATCH_T& operator= (const DEADLINE_WATCH_T&) = delete;

    bool is_watching() const { return watcher.joinable(); }

    bool has_expired()
    {
        const std::lock_guard<std::mutex> hold (lock);
        return expired;
    }

private:
    void watch_until (std::chrono::steady_clock::time_point deadline)
    {
        {
            std::unique_lock<std::mutex> hold (lock);

            if (wake.wait_until (hold, deadline, [this] { return ended; }))
                return;

            expired = true;
        }

        stream.cancel();
    }

    juce::WebInputStream& stream;
    std::mutex lock;
    std::condition_variable wake;
    bool ended = false;
    bool expired = false;
    std::thread watcher;
};
} // namespace

EXCHANGE_T run_http_exchange (const juce::URL& request,
                              bool use_post,
                              const juce::String& extra_headers,
                              const REQUEST_LIMITS_T& limits)
{
    EXCHANGE_T exchange;

    juce::WebInputStream stream (request, use_post);
    stream.withConnectionTimeout (limits.connection_timeout_ms)
        .withNumRedirectsToFollow (0);

    if (extra_headers.isNotEmpty())
        stream.withExtraHeaders (extra_headers);

    // Declared after the stream, so the watch has ended before the stream goes.
    DEADLINE_WATCH_T watch (stream, limits.deadline_ms);

    if (! watch.is_watching())
        return exchange;

    const auto connected = stream.connect (nullptr);

    if (watch.has_expired())
    {
        exchange.outcome = EXCHANGE_TOO_SLOW;
        return exchange;
    }

    if (! connected)
        return exchange;

    exchange.status = stream.getStatusCode();

    // A connection that broke before a status line came is no reply. One that broke later (a
    // short reply can arrive and break off within the connect) is a reply cut short: what it
    // left is read and judged below.
    if (stream.isError() && exchange.status == 0)
        return exchange;

    const auto limit = limits.max_reply_bytes;

    if (stream.getTotalLength() > (juce::int64) limit)
    {
        exchange.outcome = EXCHANGE_TOO_LARGE;
        return exchange;
    }

    exchange.body = read_up_to_one_past (stream, limit);

    if (watch.has_expired())
        exchange.outcome = EXCHANGE_TOO_SLOW;
    else if (exchange.body.getSize() > limit)
        exchange.outcome = EXCHANGE_TOO_LARGE;
    else if (ended_short (stream, exchange.body.getSize()))
        exchange.outcome = EXCHANGE_CUT_SHORT;
    else
        exchange.outcome = EXCHANGE_REPLIED;

    return exchange;
}
} // namespace sonvella
