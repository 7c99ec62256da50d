// The Linux update library's whole state and behaviour behind its C functions: the settings the
// program hands it, one check at a time on a thread of its own, and the window that shows each
// check's outcome. The C functions drive one process-wide instance; the limits a check keeps are
// given at construction.
#pragma once

#include "platform/updates/linux/update_library/update_check_thread.h"
#include "platform/updates/linux/update_library/update_library_state.h"
#include "platform/updates/linux/update_library/update_window.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace sonvella
{
class UPDATE_LIBRARY_T
{
public:
    explicit UPDATE_LIBRARY_T (APPCAST_LIMITS_T limits_for_checks = {});

    // Cleans up and waits, without limit, for any check thread it stopped: destroy it on the
    // message thread, where its posted work runs.
    ~UPDATE_LIBRARY_T();

    // Every entry point first notes its call.
    void record (const char* function);

    // Changes the settings under the lock.
    template <typename CHANGE>
    void change (CHANGE&& apply)
    {
        const std::lock_guard<std::mutex> hold (lock);
        apply (state);
    }

    // Keeps `pem` when it is a PEM public key, and no key otherwise.
    bool set_key (const char* pem);

    // Starts a check of the appcast, or drops the request when the library is not initialised or a
    // check is running; the outcome goes to the callbacks, the log and the window.
    void check();

    // Ends the library's work: stops a running check (waiting a bounded time for its thread; its
    // outcome is dropped), closes the window, and makes the library not initialised.
    void cleanup();

    UPDATE_LIBRARY_STATE_T snapshot();

private:
    // Owns the result window. JUCE deletes it while the GUI shuts down, before the desktop and the
    // windowing system go, so a window still open when the program quits never outlives them; the
    // library's weak reference then reads null and the clean-up has nothing to close.
    struct WINDOW_HOLDER_T : public juce::DeletedAtShutdown
    {
        UPDATE_WINDOW_T window;

        JUCE_DECLARE_WEAK_REFERENCEABLE (WINDOW_HOLDER_T)
    };

    // On the check's thread.
    void finish_check (juce::uint32 check_generation, const juce::String& app_name, const CHECK_OUTCOME_T& outcome);

    // On the message thread.
    void show_window (juce::uint32 check_generation, const juce::String& app_name, const CHECK_OUTCOME_T& outcome);
    void close_window();

    const APPCAST_LIMITS_T limits;
    std::mutex lock;
    UPDATE_LIBRARY_STATE_T state;
    std::unique_ptr<UPDATE_CHECK_THREAD_T> worker;
    // Stopped checks whose threads had not ended within the time cleanup waits.
    std::vector<std::unique_ptr<UPDATE_CHECK_THREAD_T>> stopped;
    // From a check's start until its outcome is reported (or the library is cleaned up).
    bool check_running = false;
    // Moves on at every cleanup, so that results of checks started before it are dropped.
    juce::uint32 generation = 0;

    // False once the library is being destroyed; read by work posted to the message thread.
    const std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    // Touched on the message thread only.
    juce::WeakReference<WINDOW_HOLDER_T> window;

    JUCE_DECLARE_NON_COPYABLE (UPDATE_LIBRARY_T)
};
} // namespace sonvella
