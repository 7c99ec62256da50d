// One update check without any user interface: fetch the appcast, read it, pick the newest
// release for this platform and compare it with the running program's version.
#pragma once

#include "base/app_constants.h"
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
    // The feed's releases for this platform that were left out as if absent, and why.
    SKIPPED_RELEASES_T skipped;
};

// Judges a feed that has been read: CHECK_FAILED for a feed with an error or an empty current
// version, CHECK_FOUND_UPDATE when the newest release is newer than `current_version`,
// CHECK_UP_TO_DATE otherwise (no release for this platform, the same version, an older one).
// A release whose download page or release-notes page is not one is_offered_page allows for
// `website` is left out, as if the feed did not hold it, and noted in the outcome's `skipped`.
// `should_stop`, when given, is asked before each release is judged: once it answers true the
// check fails with "check stopped".
CHECK_OUTCOME_T judge_appcast (const APPCAST_T& appcast,
                               const juce::String& current_version,
                               const juce::String& website = WEBSITE_URL,
                               const std::function<bool()>& should_stop = {});

// Fetches `appcast_address` with `fetcher` and judges what arrives, offering pages of `website`
// only. Blocking: background threads only. Cancelling the fetcher ends the check during the
// download, the reading of the feed or the judging of its releases.
CHECK_OUTCOME_T run_update_check (const juce::String& appcast_address,
                                  const juce::String& current_version,
                                  APPCAST_FETCHER_T& fetcher,
                                  const juce::String& website = WEBSITE_URL);
} // namespace sonvella
