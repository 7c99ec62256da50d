// Reading an appcast: the RSS feed that lists the program's releases, one <item> per release,
// with the attributes in the "sparkle:" prefix that say which version and platform each is for.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <vector>

namespace sonvella
{
// The platform name this library takes releases for (an enclosure's sparkle:os).
inline constexpr const char* APPCAST_OS = "linux";

// The largest appcast body that is read; a longer one is refused.
constexpr size_t MAX_APPCAST_BYTES = 1024 * 1024;

// Appcasts nest five levels deep (rss, channel, item, enclosure); this leaves ample room.
constexpr int MAX_APPCAST_NESTING = 64;

// The longest version text taken (both the compared and the displayed one); an item with a
// longer one is left out.
constexpr int MAX_VERSION_CHARACTERS = 64;

// How many releases a check left out of a feed, and why, for the log: the reasons of the first
// few only, so that a feed of thousands of such items costs no more than a few lines.
struct SKIPPED_RELEASES_T
{
    static constexpr int MAX_REASONS = 10;

    int count = 0;
    juce::StringArray reasons;

    void add (const juce::String& reason)
    {
        if (++count <= MAX_REASONS)
            reasons.add (reason);
    }
};

// One release for this platform.
struct APPCAST_ITEM_T
{
    // The version compared against the running program's: the enclosure's sparkle:version, else
    // the item's <sparkle:version>, else the short version (enclosure, then item).
    juce::String version;
    // The version as shown to people: sparkle:shortVersionString when given, else `version`.
    juce::String display_version;
    juce::String title;
    // The item's <link> (its download page), the enclosure's url and <sparkle:releaseNotesLink>.
    juce::String link;
    juce::String enclosure_url;
    juce::String release_notes_link;

    // Where a person goes to get this release: the link, else the enclosure's url.
    juce::String download_page() const { return link.isNotEmpty() ? link : enclosure_url; }
};

struct APPCAST_T
{
    // Empty when the feed was read; otherwise why it could not be, and `items` is empty.
    juce::String error;
    // The releases for APPCAST_OS in feed order. An item contributes at most one, from its
    // first enclosure for the platform; items without a version are left out, and so, noted in
    // `skipped`, are items whose version is longer than MAX_VERSION_CHARACTERS.
    std::vector<APPCAST_ITEM_T> items;
    SKIPPED_RELEASES_T skipped;
};

// Reads an appcast from raw bytes with a streaming XML parser (expat) that keeps its own stack.
// Refuses a body longer than MAX_APPCAST_BYTES or that is not UTF-8 text (whatever its XML
// declaration says), a document type declaration (so no entity is ever defined: only the five
// predefined ones and character references are expanded, none to more than it takes to write),
// any element nested deeper than MAX_APPCAST_NESTING and anything that is not well-formed XML;
// then needs an <rss> root with a <channel>. Names are matched with the literal "sparkle:"
// prefix, as every appcast writes them. `should_stop`, when given, is asked between chunks of the
// body: once it answers true the reading ends with the error "check stopped". Each text is
// gathered in time linear in its length, however many pieces the parser hands it over in.
APPCAST_T read_appcast (const void* data, size_t num_bytes, const std::function<bool()>& should_stop = {});

// The item with the highest version (compare_versions, each version split once); the first of
// equals. None for no items, and none once `should_stop`, asked before each item, answers true.
std::optional<APPCAST_ITEM_T> newest_item (const std::vector<APPCAST_ITEM_T>& items,
                                           const std::function<bool()>& should_stop = {});
} // namespace sonvella
