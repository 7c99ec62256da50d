// One update check on a thread of its own, which can be stopped in the middle of the download,
// the reading or the judging of the feed.
#pragma once

#include "platform/updates/linux/update_library/update_check.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace sonvella
{
class UPDATE_CHECK_THREAD_T : public juce::Thread
{
public:
    using DONE_T = std::function<void (const CHECK_OUTCOME_T&)>;

    // Checks `address` for a version newer than `running_version` within `limits` once started,
    // and hands the outcome to `on_done` on this thread, unless the check was stopped.
    UPDATE_CHECK_THREAD_T (const juce::String& address, const juce::String& running_version,
                           APPCAST_LIMITS_T limits, DONE_T on_done);

    // Only a thread that has ended is deleted (see stop).
    ~UPDATE_CHECK_THREAD_T() override;

    // Asks the check to end and waits up to timeout_ms (-1: without limit) for its thread; false
    // when it is still running then.
    bool stop (int timeout_ms);

    void run() override;

private:
    const juce::String address;
    const juce::String version;
    const DONE_T done;
    APPCAST_FETCHER_T fetcher;

    JUCE_DECLARE_NON_COPYABLE (UPDATE_CHECK_THREAD_T)
};
} // namespace sonvella
