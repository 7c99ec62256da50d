#include "base/threads/detached_thread.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace sonvella
{
namespace
{
struct RUNNING_T
{
    std::mutex lock;
    std::condition_variable all_ended;
    int count = 0;

    void add()
    {
        const std::lock_guard<std::mutex> hold (lock);
        ++count;
    }

    void remove()
    {
        {
            const std::lock_guard<std::mutex> hold (lock);
            --count;
        }

        all_ended.notify_all();
    }
};

// Never destroyed: a thread may still be ending while static objects go.
RUNNING_T& running()
{
    static auto* const instance = new RUNNING_T();
    return *instance;
}
} // namespace

bool start_detached_thread (const juce::String& name, std::function<void()> work)
{
    running().add();

    try
    {
        std::thread ([thread_name = name, work = std::move (work)]() mutable {
            juce::Thread::setCurrentThreadName (thread_name);
            work();
            // Whatever the work holds goes before the thread counts as ended.
            work = nullptr;
            thread_name = juce::String();
            running().remove();
        })
            .detach();
        return true;
    }
    catch (const std::exception&)
    {
        // std::system_error when the thread cannot be created, std::bad_alloc for its state.
        running().remove();
        return false;
    }
}

int wait_for_detached_threads (int timeout_ms)
{
    auto& threads = running();
    std::unique_lock<std::mutex> hold (threads.lock);
    threads.all_ended.wait_for (hold, std::chrono::milliseconds (timeout_ms), [&] { return threads.count == 0; });
    return threads.count;
}
} // namespace sonvella
