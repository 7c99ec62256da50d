// One deadline for blocking network work that only another thread can cut short: JUCE's reads
// block until their buffer is full or the transfer ends, and connecting blocks until the reply's
// head is in, so a server that trickles just fast enough is stopped only from outside.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace sonvella
{
class DEADLINE_WATCH_T
{
public:
    // Calls `on_expiry` once, on a thread of its own, when `deadline_ms` pass before the watch
    // ends. `on_expiry` must be safe to call from another thread (WebInputStream::cancel is).
    DEADLINE_WATCH_T (int deadline_ms, std::function<void()> on_expiry);

    // Ends the watch and waits for its thread (and for `on_expiry`, when it is running).
    ~DEADLINE_WATCH_T();

    DEADLINE_WATCH_T (const DEADLINE_WATCH_T&) = delete;
    DEADLINE_WATCH_T& operator= (const DEADLINE_WATCH_T&) = delete;

    // False when no thread could be started for the watch: the caller must not start the work.
    bool is_watching() const { return watcher.joinable(); }

    // True once the deadline has passed (and `on_expiry` has been called or is being called).
    bool has_expired();

private:
    void watch_until (std::chrono::steady_clock::time_point deadline);

    const std::function<void()> expire;
    std::mutex lock;
    std::condition_variable wake;
    bool ended = false;
    bool expired = false;
    std::thread watcher;
};
} // namespace sonvella
