/*
 * Turns the bytes of an RSS appcast into release entries and picks the newest of them.
 * read_appcast refuses oversized or too deeply nested input before parsing, then requires an <rss>
 * root with a <channel>, and keeps each <item> that read_item can read for APPCAST_OS. newest_item
 * then ranks the kept versions with compare_versions. A failure comes back as an APPCAST_T whose
 * error names the reason.
 */
#include "platform/linux/update_library/appcast.h"

#include "platform/linux/update_library/version_compare.h"
#include "platform/linux/update_library/xml_nesting.h"

namespace sonvella
{
namespace
{
juce::String child_text (const juce::XmlElement& parent, const char* name)
{
    if (auto* child = parent.getChildByName (name))
        return child->getAllSubText().trim();

    return {};
}

juce::String first_of (std::initializer_list<juce::String> texts)
{
    for (const auto& text : texts)
        if (text.isNotEmpty())
            return text;

    return {};
}

// Only the first enclosure marked for APPCAST_OS is read. Its version is taken from the
// enclosure's sparkle:version attribute, then the item's sparkle:version child, then the short
// version.
std::optional<APPCAST_ITEM_T> read_item (const juce::XmlElement& item)
{
    for (auto* enclosure : item.getChildWithTagNameIterator ("enclosure"))
    {
        if (enclosure->getStringAttribute ("sparkle:os").trim() != APPCAST_OS)
            continue;

        const auto short_version = first_of ({ enclosure->getStringAttribute ("sparkle:shortVersionString").trim(),
                                               child_text (item, "sparkle:shortVersionString") });

        APPCAST_ITEM_T release;
        release.version = first_of ({ enclosure->getStringAttribute ("sparkle:version").trim(),
                                      child_text (item, "sparkle:version"),
                                      short_version });

        // With no version at all the item is dropped, even if a later enclosure would match.
        if (release.version.isEmpty())
            return std::nullopt;

        // For example, short version "1.2.3" with version "1234" keeps 1234 for comparing and
        // shows 1.2.3.
        release.display_version = first_of ({ short_version, release.version });
        release.title = child_text (item, "title");
        release.link = child_text (item, "link");
        release.enclosure_url = enclosure->getStringAttribute ("url").trim();
        release.release_notes_link = child_text (item, "sparkle:releaseNotesLink");
        return release;
    }

    return std::nullopt;
}

APPCAST_T failure (const juce::String& reason)
{
    APPCAST_T appcast;
    appcast.error = reason;
    return appcast;
}
} // namespace

APPCAST_T read_appcast (const void* data, size_t num_bytes)
{
    if (num_bytes > MAX_APPCAST_BYTES)
        return failure ("feed larger than " + juce::String ((juce::int64) MAX_APPCAST_BYTES) + " bytes");

    // Nesting is checked on the raw bytes, so over-deep or unsupported markup never reaches the
    // XML parser.
    switch (xml_nesting_within (static_cast<const char*> (data), num_bytes))
    {
        case XML_NESTING_OK:
            break;

        case XML_NESTING_TOO_DEEP:
            return failure ("feed nested deeper than " + juce::String (MAX_APPCAST_NESTING) + " levels");

        case XML_NESTING_UNSUPPORTED:
            return failure ("feed uses markup that is not accepted (declarations or irregular tags)");
    }

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (data), (int) num_bytes);
    juce::XmlDocument document (text);
    const auto root = document.getDocumentElement();

    if (root == nullptr)
        return failure ("feed is not well-formed XML: " + document.getLastParseError());

    if (! root->hasTagName ("rss"))
        return failure ("feed is not RSS (root element <" + root->getTagName() + ">)");

    const auto* channel = root->getChildByName ("channel");

    if (channel == nullptr)
        return failure ("feed has no <channel>");

    APPCAST_T appcast;

    // Items without a usable enclosure are skipped silently, so a feed with none of them gives an
    // empty list and no error.
    for (auto* item : channel->getChildWithTagNameIterator ("item"))
        if (auto release = read_item (*item))
            appcast.items.push_back (std::move (*release));

    return appcast;
}

// Only a strictly greater version replaces the current pick, so among equal versions the earliest
// item wins; an empty list gives nullopt.
std::optional<APPCAST_ITEM_T> newest_item (const std::vector<APPCAST_ITEM_T>& items)
{
    const APPCAST_ITEM_T* newest = nullptr;

    for (const auto& item : items)
        if (newest == nullptr || compare_versions (item.version, newest->version) > 0)
            newest = &item;

    if (newest == nullptr)
        return std::nullopt;

    return *newest;
}
} // namespace sonvella
