// Makes starting a thread fail in this process for as long as the object lives, as it fails on a
// system out of memory or threads; the threads that exist keep running. The address-space limit
// is lowered to a little above what is mapped now, so a new thread's stack cannot be mapped; the
// stacks the C library keeps for reuse are taken first by threads parked until the end.
//
//     {
//         test::NO_NEW_THREADS_T no_threads;
//         api.request_code (...);      // its request thread cannot start
//     }
#pragma once

#include <juce_core/juce_core.h>

#include <sys/resource.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sonvella::test
{
class NO_NEW_THREADS_T
{
public:
    NO_NEW_THREADS_T()
    {
        for (int i = 0; i < parked_threads; ++i)
            parked.emplace_back ([this] {
                std::unique_lock<std::mutex> hold (lock);
                wake.wait (hold, [this] { return released; });
            });

        ::getrlimit (RLIMIT_AS, &previous);
        rlimit lowered = previous;
        lowered.rlim_cur = (rlim_t) (mapped_bytes() + headroom_bytes);
        limited = lowered.rlim_cur < previous.rlim_cur && ::setrlimit (RLIMIT_AS, &lowered) == 0;
    }

    ~NO_NEW_THREADS_T()
    {
        ::setrlimit (RLIMIT_AS, &previous);

        {
            const std::lock_guard<std::mutex> hold (lock);
            released = true;
        }

        wake.notify_all();

        for (auto& thread : parked)
            thread.join();
    }

    NO_NEW_THREADS_T (const NO_NEW_THREADS_T&) = delete;
    NO_NEW_THREADS_T& operator= (const NO_NEW_THREADS_T&) = delete;

    // False when the limit could not be lowered: a test should stop then.
    bool is_active() const { return limited; }

private:
    // Room for small allocations meanwhile, far less than a thread's stack (8 MiB by default).
    static constexpr size_t headroom_bytes = 2 * 1024 * 1024;
    // More than the C library keeps for reuse (40 MiB of stacks).
    static constexpr int parked_threads = 8;

    // VmSize of /proc/self/status, in bytes.
    static size_t mapped_bytes()
    {
        std::ifstream status ("/proc/self/status");

        for (std::string line; std::getline (status, line);)
            if (line.rfind ("VmSize:", 0) == 0)
                return (size_t) std::stoull (line.substr (7)) * 1024;

        return 0;
    }

    std::mutex lock;
    std::condition_variable wake;
    bool released = false;
    std::vector<std::thread> parked;
    rlimit previous {};
    bool limited = false;
};
} // namespace sonvella::test
