// The Linux update library: the C functions of update_library_api.h. It checks the appcast
// for a newer release and shows the result in a window of its own; it downloads nothing but the
// appcast and installs nothing, so it never calls the skipped, cancelled, can-shutdown or
// shutdown-request callbacks (they are kept, as the interface expects them to be set).
#include "update_library_api.h"

#include "base/log/file_log.h"
#include "base/threads/message_thread_post.h"
#include "platform/updates/linux/update_library/pem_key.h"
#include "platform/updates/linux/update_library/update_library_state.h"
#include "platform/updates/linux/update_library/update_window.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace sonvella
{
namespace
{
// Owns the result window. JUCE deletes it while the GUI shuts down, before the desktop and the
// windowing system go, so a window still open when the program quits never outlives them; the
// library's weak reference then reads null and the process-exit clean-up has nothing to close.
struct WINDOW_HOLDER_T : public juce::DeletedAtShutdown
{
    UPDATE_WINDOW_T window;

    JUCE_DECLARE_WEAK_REFERENCEABLE (WINDOW_HOLDER_T)
};

// How long the library waits for a check it stops: the network layer notices a cancelled transfer
// within about a second, and reading a feed of the largest size takes milliseconds.
constexpr int CHECK_STOP_TIMEOUT_MS = 5000;

// One check on a thread of its own.
class CHECK_THREAD_T : public juce::Thread
{
public:
    using DONE_T = std::function<void (const CHECK_OUTCOME_T&)>;

    CHECK_THREAD_T (const juce::String& address_to_check, const juce::String& running_version, DONE_T on_done)
        : juce::Thread ("update check"),
          address (address_to_check),
          version (running_version),
          done (std::move (on_done))
    {
    }

    // Only a thread that has ended is deleted (see stop).
    ~CHECK_THREAD_T() override
    {
        stop (-1);
    }

    // Asks the check to end (also in the middle of a download or of reading the feed) and waits up
    // to timeout_ms (-1: without limit) for its thread; false when it is still running then.
    bool stop (int timeout_ms)
    {
        signalThreadShouldExit();
        fetcher.cancel();
        return waitForThreadToExit (timeout_ms);
    }

    void run() override
    {
        const auto outcome = run_update_check (address, version, fetcher);

        if (! threadShouldExit())
            done (outcome);
    }

private:
    const juce::String address;
    const juce::String version;
    const DONE_T done;
    APPCAST_FETCHER_T fetcher;

    JUCE_DECLARE_NON_COPYABLE (CHECK_THREAD_T)
};

juce::String describe (const CHECK_OUTCOME_T& outcome)
{
    switch (outcome.kind)
    {
        case CHECK_FOUND_UPDATE: return "found an update (" + outcome.detail + ")";
        case CHECK_UP_TO_DATE:   return "nothing newer (" + outcome.detail + ")";
        case CHECK_FAILED:       return "failed (" + outcome.detail + ")";
    }

    return {};
}

std::string copy_of (const char* text)
{
    return text != nullptr ? std::string (text) : std::string();
}

std::wstring copy_of (const wchar_t* text)
{
    return text != nullptr ? std::wstring (text) : std::wstring();
}

class LIBRARY_T
{
public:
    // Every entry point first notes its call.
    void record (const char* function)
    {
        const std::lock_guard<std::mutex> hold (lock);
        state.calls.emplace_back (function);
    }

    // Changes the settings under the lock.
    template <typename CHANGE>
    void change (CHANGE&& apply)
    {
        const std::lock_guard<std::mutex> hold (lock);
        apply (state);
    }

    bool set_key (const char* pem)
    {
        const auto accepted = is_pem_public_key (pem);
        change ([&] (UPDATE_LIBRARY_STATE_T& s) { s.dsa_pub_pem = accepted ? copy_of (pem) : std::string(); });

        if (! accepted)
            log_line ("[updates] the key given is not a PEM public key; no key is kept");

        return accepted;
    }

    void check()
    {
        std::unique_ptr<CHECK_THREAD_T> finished;

        {
            const std::lock_guard<std::mutex> hold (lock);

            if (! state.initialised)
            {
                log_line ("[updates] check ignored: the library is not initialised");
                return;
            }

            // One check at a time: a check asked for while one runs is dropped, not queued. A check
            // runs until its outcome is reported; its thread may take a moment longer to end.
            if (check_running)
            {
                log_line ("[updates] check ignored: a check is already running");
                return;
            }

            finished = std::move (worker);
            const auto address = juce::String (state.appcast_url);
            const auto app_name = juce::String (state.app_name.c_str());
            const auto this_generation = generation;

            log_line ("[updates] checking " + address + " for a version newer than "
                      + juce::String (state.app_version.c_str()));

            worker = std::make_unique<CHECK_THREAD_T> (address,
                                                       juce::String (state.app_version.c_str()),
                                                       [this, this_generation, app_name] (const CHECK_OUTCOME_T& outcome)
                                                       {
                                                           finish_check (this_generation, app_name, outcome);
                                                       });
            check_running = worker->startThread();
        }
    }

    void cleanup()
    {
        std::unique_ptr<CHECK_THREAD_T> stopping;

        {
            const std::lock_guard<std::mutex> hold (lock);
            ++generation;
            state.initialised = false;
            check_running = false;
            stopping = std::move (worker);
        }

        // Stops the check and waits a bounded time for its thread; its result is dropped (the
        // generation moved on). A thread that does not end in time is left to end with the process
        // rather than make the program wait for it: its object is never deleted, and the library
        // it reports to lives as long as the process.
        if (stopping != nullptr && ! stopping->stop (CHECK_STOP_TIMEOUT_MS))
        {
            log_line ("[updates] the running check did not stop within " + juce::String (CHECK_STOP_TIMEOUT_MS / 1000)
                      + " s; it is left to end with the program");
            juce::ignoreUnused (stopping.release());
        }

        stopping.reset();

        auto* messages = juce::MessageManager::getInstanceWithoutCreating();

        if (messages == nullptr || messages->isThisTheMessageThread())
            delete window.get();
        else
            post_to_message_thread ([this] { delete window.get(); });
    }

    UPDATE_LIBRARY_STATE_T snapshot()
    {
        const std::lock_guard<std::mutex> hold (lock);
        auto copy = state;
        copy.checking = check_running;
        return copy;
    }

private:
    // On the check's thread.
    void finish_check (juce::uint32 check_generation, const juce::String& app_name, const CHECK_OUTCOME_T& outcome)
    {
        update_library_callback_t callback = nullptr;

        {
            const std::lock_guard<std::mutex> hold (lock);

            if (check_generation != generation)
                return;

            switch (outcome.kind)
            {
                case CHECK_FOUND_UPDATE: callback = state.did_find_update; break;
                case CHECK_UP_TO_DATE:   callback = state.did_not_find_update; break;
                case CHECK_FAILED:       callback = state.error; break;
            }
        }

        log_line ("[updates] check " + describe (outcome));

        if (callback != nullptr)
            callback();

        {
            const std::lock_guard<std::mutex> hold (lock);
            ++state.finished_checks;
            state.last_outcome = outcome;

            if (check_generation == generation)
                check_running = false;
        }

        post_to_message_thread ([this, check_generation, app_name, outcome]
                                {
                                    show_window (check_generation, app_name, outcome);
                                });
    }

    // On the message thread.
    void show_window (juce::uint32 check_generation, const juce::String& app_name, const CHECK_OUTCOME_T& outcome)
    {
        {
            const std::lock_guard<std::mutex> hold (lock);

            if (check_generation != generation || ! state.initialised)
                return;
        }

        if (window == nullptr)
            window = new WINDOW_HOLDER_T();

        window->window.show_outcome (app_name, outcome);
    }

    std::mutex lock;
    UPDATE_LIBRARY_STATE_T state;
    std::unique_ptr<CHECK_THREAD_T> worker;
    // From a check's start until its outcome is reported (or the library is cleaned up).
    bool check_running = false;
    // Moves on at every cleanup, so that results of checks started before it are dropped.
    juce::uint32 generation = 0;

    // Touched on the message thread only.
    juce::WeakReference<WINDOW_HOLDER_T> window;
};

// Never destroyed: a check's thread or a posted message may still reach it while the process ends.
LIBRARY_T& library()
{
    static auto* const instance = new LIBRARY_T();
    return *instance;
}
} // namespace

int UPDATE_LIBRARY_STATE_T::call_count (const std::string& name) const
{
    return (int) std::count (calls.begin(), calls.end(), name);
}

UPDATE_LIBRARY_STATE_T update_library_state()
{
    return library().snapshot();
}
} // namespace sonvella

using sonvella::library;
using sonvella::UPDATE_LIBRARY_STATE_T;

int win_sparkle_set_dsa_pub_pem (const char* dsa_pub_pem)
{
    library().record ("win_sparkle_set_dsa_pub_pem");
    return library().set_key (dsa_pub_pem) ? 1 : 0;
}

void win_sparkle_set_appcast_url (const char* url)
{
    library().record ("win_sparkle_set_appcast_url");
    library().change ([&] (UPDATE_LIBRARY_STATE_T& s) { s.appcast_url = sonvella::copy_of (url); });
}

void win_sparkle_set_app_details (const wchar_t* company_name, const wchar_t* app_name, const wchar_t* app_version)
{
    library().record ("win_sparkle_set_app_details");
    library().change ([&] (UPDATE_LIBRARY_STATE_T& s)
                      {
                          s.company_name = sonvella::copy_of (company_name);
                          s.app_name = sonvella::copy_of (app_name);
                          s.app_version = sonvella::copy_of (app_version);
                      });
}

void win_sparkle_set_did_find_update_callback (update_library_callback_t callback)
{
    library().record ("win_sparkle_set_did_find_update_callback");
    library().change ([&] (UPDATE_LIBRARY_STATE_T& s) { s.did_find_update = callback; });
}

void win_sparkle_set_did_not_find_update_callback (update_library_callback_t callback)
{
    library().record ("win_sparkle_set_did_not_find_update_callback");
    library().change ([&] (UPDATE_LIBRARY_STATE_T& s) { s.did_not_find_update = callback; });
}

void win_sparkle_set_error_callback (update_library_callback_t callback)
{
    library().record ("win_sparkle_set_error_callback");
    library().change ([&] (UPDATE_LIBRARY_STATE_T& s) { s.error = callback; });
}

void win_sparkle_set_update_skipped_callback (update_library_callback_t callback)
{
    library().record ("win_sparkle_set_update_skipped_callback");
    library().change ([&] (UPDATE_LIBRARY_STATE_T& s) { s.update_skipped = callback; });
}

void win_sparkle_set_update_cancelled_callback (update_library_callback_t callback)
{
    library().record ("win_sparkle_set_update_cancelled_callback");
    library().change ([&] (UPDATE_LIBRARY_STATE_T& s) { s.update_cancelled = callback; });
}

void win_sparkle_set_can_shutdown_callback (update_library_can_shutdown_callback_t callback)
{
    library().record ("win_sparkle_set_can_shutdown_callback");
    library().change ([&] (UPDATE_LIBRARY_STATE_T& s) { s.can_shutdown = callback; });
}

void win_sparkle_set_shutdown_request_callback (update_library_callback_t callback)
{
    library().record ("win_sparkle_set_shutdown_request_callback");
    library().change ([&] (UPDATE_LIBRARY_STATE_T& s) { s.shutdown_request = callback; });
}

void win_sparkle_init()
{
    library().record ("win_sparkle_init");
    library().change ([] (UPDATE_LIBRARY_STATE_T& s) { s.initialised = true; });
}

void win_sparkle_check_update_with_ui()
{
    library().record ("win_sparkle_check_update_with_ui");
    library().check();
}

void win_sparkle_cleanup()
{
    library().record ("win_sparkle_cleanup");
    library().cleanup();
}
