// The appcast reader on an update thread's stack: any bytes as a fetched feed body, read and judged
// on a thread with a small stack, so nesting that escapes the reader's guard overflows it. The
// releases read must be well-formed (a trimmed version of at most 64 characters, strict text
// everywhere), the release the check picks must be the newest of those it offers and offer only
// pages of the product's site, and every reason it gives must be short enough to show.
#include "base/text/strict_text.h"
#include "platform/updates/linux/update_library/feed_address.h"
#include "platform/updates/linux/update_library/update_check.h"
#include "platform/updates/linux/update_library/version_compare.h"

#include "fuzz/fuzz_support.h"

#include <algorithm>

using namespace sonvella;

FUZZ_ENVIRONMENT()

namespace
{
// Longer than any reason the reader or the check writes, far shorter than a feed's texts.
constexpr int MAX_SHOWN_REASON_CHARACTERS = 400;

bool is_offered (const APPCAST_ITEM_T& item)
{
    return (item.download_page().isEmpty() || is_offered_page (item.download_page()))
        && (item.release_notes_link.isEmpty() || is_offered_page (item.release_notes_link));
}

bool is_strict_trimmed (const juce::String& text)
{
    return is_strict_text (text) && text == text.trim();
}

void check_item (const APPCAST_ITEM_T& item)
{
    FUZZ_CHECK (item.version.isNotEmpty() && is_strict_trimmed (item.version), item.version.quoted());
    FUZZ_CHECK (item.display_version.isNotEmpty() && is_strict_trimmed (item.display_version), item.display_version.quoted());
    FUZZ_CHECK (item.version.length() <= MAX_VERSION_CHARACTERS && item.display_version.length() <= MAX_VERSION_CHARACTERS,
                item.version.substring (0, 100).quoted());

    for (const auto* text : { &item.title, &item.link, &item.enclosure_url, &item.release_notes_link })
        FUZZ_CHECK (is_strict_trimmed (*text), text->quoted());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FUZZ_INPUT_BEGINS();
    APPCAST_T appcast;
    CHECK_OUTCOME_T outcome;
    int stop_questions = 0;

    fuzz::run_on_small_stack ([&] {
        appcast = read_appcast (data, size, [&stop_questions] { ++stop_questions; return false; });
        outcome = judge_appcast (appcast, "0.1.22");
    });

    // The reader asks whether to stop before every piece of the body it hands to the parser.
    FUZZ_CHECK (stop_questions <= (int) (size / (64 * 1024)) + 1, juce::String (stop_questions));

    // Reasons are cut to what a window and a log line can show, and only a few are kept.
    FUZZ_CHECK (outcome.detail.length() <= MAX_SHOWN_REASON_CHARACTERS, outcome.detail.substring (0, 100));
    FUZZ_CHECK (outcome.skipped.reasons.size() <= SKIPPED_RELEASES_T::MAX_REASONS, juce::String (outcome.skipped.count));

    for (const auto& reason : outcome.skipped.reasons)
        FUZZ_CHECK (reason.length() <= MAX_SHOWN_REASON_CHARACTERS, reason.substring (0, 100));

    if (appcast.error.isNotEmpty())
    {
        FUZZ_CHECK (appcast.items.empty(), appcast.error);
        FUZZ_CHECK (outcome.kind == CHECK_FAILED && outcome.detail == appcast.error, outcome.detail);
        return 0;
    }

    for (const auto& item : appcast.items)
        check_item (item);

    FUZZ_CHECK (outcome.kind != CHECK_FAILED, outcome.detail);
    const auto offered = std::count_if (appcast.items.begin(), appcast.items.end(), is_offered);
    FUZZ_CHECK (outcome.newest.has_value() == (offered > 0), outcome.detail);
    FUZZ_CHECK (outcome.skipped.count == appcast.skipped.count + (int) appcast.items.size() - (int) offered, outcome.detail);

    if (outcome.newest.has_value())
    {
        for (const auto& page : { outcome.newest->download_page(), outcome.newest->release_notes_link })
            FUZZ_CHECK (page.isEmpty() || is_offered_page (page), page.substring (0, 100).quoted());

        // Nothing the check offers is newer than the release taken, and that one is the first of its equals.
        bool met_newest = false;

        for (const auto& item : appcast.items)
        {
            if (! is_offered (item))
                continue;

            const auto order = compare_versions (item.version, outcome.newest->version);
            FUZZ_CHECK (order <= 0, item.version.quoted() + " is newer than " + outcome.newest->version.quoted());

            if (! met_newest && order == 0)
            {
                met_newest = true;
                FUZZ_CHECK (item.title == outcome.newest->title && item.link == outcome.newest->link
                                && item.enclosure_url == outcome.newest->enclosure_url,
                            "not the first of equal versions: " + item.version.quoted());
            }
        }

        const auto newer = compare_versions (outcome.newest->version, "0.1.22") > 0;
        FUZZ_CHECK (newer == (outcome.kind == CHECK_FOUND_UPDATE), outcome.detail);
    }

    return 0;
}
