#include "platform/updates/linux/update_library/update_check.h"

#include "platform/updates/linux/update_library/version_compare.h"

namespace sonvella
{
namespace
{
CHECK_OUTCOME_T failed (const juce::String& current_version, const juce::String& detail)
{
    CHECK_OUTCOME_T outcome;
    outcome.kind = CHECK_FAILED;
    outcome.current_version = current_version;
    outcome.detail = detail;
    return outcome;
}
} // namespace

CHECK_OUTCOME_T judge_appcast (const APPCAST_T& appcast, const juce::String& current_version)
{
    if (appcast.error.isNotEmpty())
        return failed (current_version, appcast.error);

    if (current_version.trim().isEmpty())
        return failed (current_version, "the program's version is not set");

    CHECK_OUTCOME_T outcome;
    outcome.current_version = current_version;
    outcome.newest = newest_item (appcast.items);

    if (! outcome.newest.has_value())
    {
        outcome.kind = CHECK_UP_TO_DATE;
        outcome.detail = juce::String ("the feed has no release for ") + APPCAST_OS;
        return outcome;
    }

    const auto& newest_version = outcome.newest->version;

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

CHECK_OUTCOME_T run_update_check (const juce::String& appcast_address, const juce::String& current_version,
                                  APPCAST_FETCHER_T& fetcher)
{
    const auto fetched = fetcher.fetch (appcast_address);

    if (! fetched.ok)
        return failed (current_version, fetched.error);

    // A check stopped while the feed is being read ends between two pieces of it.
    const auto appcast = read_appcast (fetched.body.getData(), fetched.body.getSize(), [&fetcher] { return fetcher.is_cancelled(); });
    return judge_appcast (appcast, current_version);
}
} // namespace sonvella
