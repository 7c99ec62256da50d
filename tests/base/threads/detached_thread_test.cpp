#include "base/threads/detached_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace sonvella
{
namespace
{
// A gate the work waits at until the test opens it.
struct GATE_T
{
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;

    void wait()
    {
        std::unique_lock<std::mutex> hold (lock);
        opened.wait (hold, [this] { return open; });
    }

    void release()
    {
        {
            const std::lock_guard<std::mutex> hold (lock);
            open = true;
        }

        opened.notify_all();
    }
};
} // namespace

TEST (DETACHED_THREAD, RunsTheWorkElsewhereAndWaitingCountsWhatStillRuns)
{
    auto gate = std::make_shared<GATE_T>();
    auto held = std::make_shared<int> (0);
    std::atomic<bool> on_other_thread { false };
    const auto caller = std::this_thread::get_id();

    ASSERT_TRUE (start_detached_thread ("test work", [gate, held, &on_other_thread, caller] {
        on_other_thread = std::this_thread::get_id() != caller;
        gate->wait();
    }));

    // Still at the gate: a short wait gives up and counts it.
    EXPECT_EQ (wait_for_detached_threads (50), 1);

    gate->release();
    EXPECT_EQ (wait_for_detached_threads (60000), 0);
    EXPECT_TRUE (on_other_thread);
    // What the work held is released by the time it counts as ended.
    EXPECT_EQ (held.use_count(), 1);
}
} // namespace sonvella
