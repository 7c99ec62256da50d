/*
 * Runs run_update_check on a juce::Thread of its own. The outcome goes to the stored callback
 * unless stop was asked for before the check returned.
 */
#include "platform/updates/linux/update_library/update_check_thread.h"

namespace sonvella
{
UPDATE_CHECK_THREAD_T::UPDATE_CHECK_THREAD_T (const juce::String& address_to_check,
                                              const juce::String& running_version,
                                              APPCAST_LIMITS_T limits,
                                              DONE_T on_done)
    : juce::Thread ("update check"),
      address (address_to_check),
      version (running_version),
      done (std::move (on_done)),
      fetcher (limits)
{
}

UPDATE_CHECK_THREAD_T::~UPDATE_CHECK_THREAD_T()
{
    // Waits without limit, so nothing run() uses is destroyed while it still runs.
    stop (-1);
}

bool UPDATE_CHECK_THREAD_T::stop (int timeout_ms)
{
    // The exit flag is set before the cancel, so a check ended by the cancel always finds it set
    // and skips done.
    signalThreadShouldExit();
    fetcher.cancel();
    return waitForThreadToExit (timeout_ms);
}

void UPDATE_CHECK_THREAD_T::run()
{
    const auto outcome = run_update_check (address, version, fetcher);

    // A stopped check's outcome is dropped.
    if (! threadShouldExit())
        done (outcome);
}
} // namespace sonvella
