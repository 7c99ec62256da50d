// One update check without any user interface: fetch the appcast, read it, pick the newest
// release for this platform and compare it with the running program's version.
#pragma once

#include "platform/updates/linux/update_library/appcast.h"
#include "platform/updates/linux/update_library/appcast_fetch.h"

namespace sonvella
{
enum CHECK_OUTCOME_E : int
{
    CHECK_FOUND_UPDATE = 0,
    CHECK_UP_TO_DATE = 1,
    CHECK_FAILED = 2
};

struct CHECK_OUTCOME_T
{
    CHECK_OUTCOME_E kind = CHECK_FAILED;
    // The running program's version, as the check was given it.
    juce::String current_version;
    // The newest release for this platform; set when the feed had one (also when it is not newer).
    std::optional<APPCAST_ITEM_T> newest;
    // A short reason for the log and the window: what failed, or why nothing newer was found.
    juce::String detail;
};

// Judges a feed that has been read: CHECK_FAILED for a feed with an error or an empty current
// version, CHECK_FOUND_UPDATE when the newest release is newer than `current_version`,
// CHECK_UP_TO_DATE otherwise (no release for this platform, the same version, an older one).
CHECK_OUTCOME_T judge_appcast (const APPCAST_T& appcast, const juce::String& current_version);

// Fetches `appcast_address` with `fetcher` and judges what arrives. Blocking: background threads
// only. Cancelling the fetcher ends the check during the download or the reading of the feed.
CHECK_OUTCOME_T run_update_check (const juce::String& appcast_address, const juce::String& current_version,
                                  APPCAST_FETCHER_T& fetcher);
} // namespace sonvella
