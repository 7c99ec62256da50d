/*
 * Runs one update check. It fetches the feed with an APPCAST_FETCHER_T and reads it with
 * read_appcast. Releases whose pages is_offered_page refuses are left out, and the newest
 * remaining release is compared with the running version through compare_versions. The fetcher's
 * cancel flag is the one stop signal: it is passed to the reading and asked before each release is
 * judged and after the newest is picked. A stop during judging turns the outcome into a failure
 * with "check stopped" as its detail.
 */
#include "platform/updates/linux/update_library/update_check.h"

#include "base/text/shortened_text.h"
#include "platform/updates/linux/update_library/feed_address.h"
#include "platform/updates/linux/update_library/version_compare.h"

namespace sonvella
{
namespace
{
// A page named in a log line or a reason is cut to this many characters.
constexpr int MAX_SHOWN_PAGE_CHARACTERS = 200;

constexpr const char* STOPPED = "check stopped";

// A failed outcome keeps the current version but has no newest release and no skipped list.
CHECK_OUTCOME_T failed (const juce::String& current_version, const juce::String& detail)
{
    CHECK_OUTCOME_T outcome;
    outcome.kind = CHECK_FAILED;
    outcome.current_version = current_version;
    outcome.detail = detail;
    return outcome;
}

// Why `release` may not be offered, or the empty text when it may.
juce::String page_refusal (const APPCAST_ITEM_T& release, const juce::String& website)
{
    struct PAGE_T
    {
        const char* what;
        juce::String address;
    };

    // Both pages are checked in order, so the reason names the download page when both are
    // refused. An empty address is not refused, so a release with no notes link can still be
    // offered.
    for (const auto& page : { PAGE_T { "download page", release.download_page() },
                              PAGE_T { "release notes page", release.release_notes_link } })
    {
        if (page.address.isNotEmpty() && ! is_offered_page (page.address, website))
            return "release " + release.display_version + ": its " + page.what + " "
                + shortened (page.address, MAX_SHOWN_PAGE_CHARACTERS).quoted() + " is not a page of " + website;
    }

    return {};
}
} // namespace

CHECK_OUTCOME_T judge_appcast (const APPCAST_T& appcast,
                               const juce::String& current_version,
                               const juce::String& website,
                               const std::function<bool()>& should_stop)
{
    if (appcast.error.isNotEmpty())
        return failed (current_version, appcast.error);

    // A version made only of blanks counts as unset.
    if (current_version.trim().isEmpty())
        return failed (current_version, "the program's version is not set");

    CHECK_OUTCOME_T outcome;
    outcome.current_version = current_version;
    // Releases skipped while the feed was read are kept; those refused below are added to them.
    outcome.skipped = appcast.skipped;

    std::vector<APPCAST_ITEM_T> offered;

    for (const auto& release : appcast.items)
    {
        // should_stop may be empty (the default), hence the test before calling it.
        if (should_stop && should_stop())
            return failed (current_version, STOPPED);

        if (const auto refusal = page_refusal (release, website); refusal.isNotEmpty())
            outcome.skipped.add (refusal);
        else
            offered.push_back (release);
    }

    // Only offered releases compete, so a newer release with a foreign page is never reported. The
    // stop flag is asked again right after, so a stop during the choice still fails the check.
    outcome.newest = newest_item (offered, should_stop);

    if (should_stop && should_stop())
        return failed (current_version, STOPPED);

    if (! outcome.newest.has_value())
    {
        // A feed with no usable release counts as up to date, not as a failure.
        outcome.kind = CHECK_UP_TO_DATE;
        outcome.detail = juce::String ("the feed has no release for ") + APPCAST_OS;
        return outcome;
    }

    const auto& newest_version = outcome.newest->version;

    // With newest "1.3.0" and current "1.2.5" the result is positive, so an update is found. An
    // equal or older newest falls to up to date, and newest stays set either way.
    if (compare_versions (newest_version, current_version) > 0)
    {
        outcome.kind = CHECK_FOUND_UPDATE;
        outcome.detail = newest_version + " is newer than " + current_version;
    }
    else
    {
        outcome.kind = CHECK_UP_TO_DATE;
        outcome.detail = "the newest release, " + newest_version + ", is not newer than " + current_version;
    }

    return outcome;
}

CHECK_OUTCOME_T run_update_check (const juce::String& appcast_address,
                                  const juce::String& current_version,
                                  APPCAST_FETCHER_T& fetcher,
                                  const juce::String& website)
{
    // Blocks until the fetch ends. A refused address, the deadline, a cancel or a non-2xx reply
    // all come back as not ok, with a reason in fetched.error.
    const auto fetched = fetcher.fetch (appcast_address);

    if (! fetched.ok)
        return failed (current_version, fetched.error);

    // A check stopped while the feed is read or judged ends between two pieces or two releases.
    const auto should_stop = [&fetcher] { return fetcher.is_cancelled(); };
    const auto appcast = read_appcast (fetched.body.getData(), fetched.body.getSize(), should_stop);
    return judge_appcast (appcast, current_version, website, should_stop);
}
} // namespace sonvella
