#include "platform/updates/linux/update_library/appcast.h"

#include "base/text/shortened_text.h"
#include "base/text/strict_text.h"
#include "platform/updates/linux/update_library/version_compare.h"

#include <expat.h>

#include <memory>

namespace sonvella
{
namespace
{
// The body is handed to the parser in pieces this large, so a stop request is seen between them.
constexpr size_t PARSE_CHUNK_BYTES = 64 * 1024;

constexpr const char* STOPPED = "check stopped";

// An element name in an error text is cut to this many characters.
constexpr int MAX_SHOWN_NAME_CHARACTERS = 64;

struct ENCLOSURE_T
{
    juce::String os, version, short_version, url;
};

// What one <item> says, as far as a release is read from it. Each text is that of the item's
// first child of the name (all the text inside it), as an appcast reader takes it: gathered as
// UTF-8 bytes, because the parser hands text over in many small pieces (every line break is one)
// and a juce::String would be copied whole for each piece appended to it.
struct ITEM_FIELDS_T
{
    std::string title, link, version, short_version, release_notes_link;
    std::vector<ENCLOSURE_T> enclosures;
};

juce::String first_of (std::initializer_list<juce::String> texts)
{
    for (const auto& text : texts)
        if (text.isNotEmpty())
            return text;

    return {};
}

// Expat hands over UTF-8 it has checked.
juce::String text_of (const XML_Char* text, int length = -1)
{
    return length < 0 ? juce::String::fromUTF8 (text) : juce::String::fromUTF8 (text, length);
}

juce::String text_of (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

// The release of an item: from its first enclosure for this platform, none when that has no
// version or one too long to be a version (noted in `skipped`).
std::optional<APPCAST_ITEM_T> read_item (const ITEM_FIELDS_T& item, SKIPPED_RELEASES_T& skipped)
{
    for (const auto& enclosure : item.enclosures)
    {
        if (enclosure.os.trim() != APPCAST_OS)
            continue;

        const auto short_version = first_of ({ enclosure.short_version.trim(), text_of (item.short_version).trim() });

        APPCAST_ITEM_T release;
        release.version = first_of ({ enclosure.version.trim(), text_of (item.version).trim(), short_version });

        if (release.version.isEmpty())
            return std::nullopt;

        release.display_version = first_of ({ short_version, release.version });

        for (const auto* version : { &release.version, &release.display_version })
        {
            if (version->length() > MAX_VERSION_CHARACTERS)
            {
                skipped.add ("its version is longer than " + juce::String (MAX_VERSION_CHARACTERS) + " characters: "
                             + shortened (*version, MAX_VERSION_CHARACTERS).quoted());
                return std::nullopt;
            }
        }

        release.title = text_of (item.title).trim();
        release.link = text_of (item.link).trim();
        release.enclosure_url = enclosure.url.trim();
        release.release_notes_link = text_of (item.release_notes_link).trim();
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

// Follows the parser's events and keeps only what a release is read from: the root's name, the
// items of the root's first <channel> and, inside each item, its enclosures and first text
// children. Nothing is kept for other elements, so memory grows with the feed's text alone.
class FEED_READER_T
{
public:
    explicit FEED_READER_T (XML_Parser parser_)
        : parser (parser_)
    {
    }

    static void XMLCALL on_start (void* user, const XML_Char* name, const XML_Char** attributes)
    {
        static_cast<FEED_READER_T*> (user)->start_element (name, attributes);
    }

    static void XMLCALL on_end (void* user, const XML_Char*)
    {
        static_cast<FEED_READER_T*> (user)->end_element();
    }

    static void XMLCALL on_text (void* user, const XML_Char* text, int length)
    {
        auto& reader = *static_cast<FEED_READER_T*> (user);

        if (reader.capture != nullptr)
            reader.capture->append (text, (size_t) length);
    }

    static void XMLCALL on_doctype (void* user, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<FEED_READER_T*> (user)->stop ("feed uses markup that is not accepted (a document type declaration)");
    }

    // Set when the reader stopped the parser itself.
    juce::String refusal;

    juce::String root_name;
    bool has_channel = false;
    std::vector<ITEM_FIELDS_T> items;

private:
    enum LEVEL_E : int
    {
        ROOT = 1,
        CHANNEL = 2,
        ITEM = 3,
        ITEM_CHILD = 4
    };

    void stop (const juce::String& reason)
    {
        if (refusal.isEmpty())
            refusal = reason;

        XML_StopParser (parser, XML_FALSE);
    }

    void start_element (const XML_Char* name_utf8, const XML_Char** attributes)
    {
        if (++depth > MAX_APPCAST_NESTING)
        {
            stop ("feed nested deeper than " + juce::String (MAX_APPCAST_NESTING) + " levels");
            return;
        }

        if (depth > ITEM_CHILD)
            return;

        const auto name = text_of (name_utf8);

        switch (depth)
        {
            case ROOT:
                root_name = name;
                break;

            case CHANNEL:
                in_channel = ! has_channel && name == "channel";
                has_channel = has_channel || in_channel;
                break;

            case ITEM:
                in_item = in_channel && name == "item";

                if (in_item)
                {
                    items.emplace_back();
                    seen = {};
                }

                break;

            case ITEM_CHILD:
                if (in_item)
                    read_item_child (name, attributes);

                break;

            default:
                break;
        }
    }

    void end_element()
    {
        switch (depth--)
        {
            case CHANNEL: in_channel = false; break;
            case ITEM: in_item = false; break;
            case ITEM_CHILD: capture = nullptr; break;
            default: break;
        }
    }

    void read_item_child (const juce::String& name, const XML_Char** attributes)
    {
        auto& item = items.back();

        if (name == "enclosure")
        {
            ENCLOSURE_T enclosure;

            for (auto** attribute = attributes; attribute[0] != nullptr; attribute += 2)
            {
                const auto key = text_of (attribute[0]);
                const auto value = text_of (attribute[1]);

                if (key == "sparkle:os")
                    enclosure.os = value;
                else if (key == "sparkle:version")
                    enclosure.version = value;
                else if (key == "sparkle:shortVersionString")
                    enclosure.short_version = value;
                else if (key == "url")
                    enclosure.url = value;
            }

            item.enclosures.push_back (enclosure);
            return;
        }

        struct FIELD_T
        {
            const char* name;
            std::string* text;
            bool* seen;
        };

        for (const auto& field : { FIELD_T { "title", &item.title, &seen.title },
                                   FIELD_T { "link", &item.link, &seen.link },
                                   FIELD_T { "sparkle:version", &item.version, &seen.version },
                                   FIELD_T { "sparkle:shortVersionString", &item.short_version, &seen.short_version },
                                   FIELD_T { "sparkle:releaseNotesLink", &item.release_notes_link, &seen.release_notes_link } })
        {
            if (name == field.name)
            {
                // Only the first child of a name counts, even when it is empty.
                if (! std::exchange (*field.seen, true))
                    capture = field.text;

                return;
            }
        }
    }

    XML_Parser parser;
    int depth = 0;
    bool in_channel = false;
    bool in_item = false;
    // The text that character data inside the current item child goes to, if any.
    std::string* capture = nullptr;

    // Which of the current item's text children have been met (reset for every item).
    struct SEEN_T
    {
        bool title = false, link = false, version = false, short_version = false, release_notes_link = false;
    } seen;
};

using PARSER_T = std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype (&XML_ParserFree)>;
} // namespace

APPCAST_T read_appcast (const void* data, size_t num_bytes, const std::function<bool()>& should_stop)
{
    if (num_bytes > MAX_APPCAST_BYTES)
        return failure ("feed larger than " + juce::String ((juce::int64) MAX_APPCAST_BYTES) + " bytes");

    if (! is_strict_utf8 (data, num_bytes))
        return failure (juce::String ("feed is ") + NOT_STRICT_UTF8);

    // The encoding given here overrides any the document declares.
    const PARSER_T parser (XML_ParserCreate ("UTF-8"), &XML_ParserFree);

    if (parser == nullptr)
        return failure ("no memory for the XML parser");

    FEED_READER_T reader (parser.get());
    XML_SetUserData (parser.get(), &reader);
    XML_SetElementHandler (parser.get(), &FEED_READER_T::on_start, &FEED_READER_T::on_end);
    XML_SetCharacterDataHandler (parser.get(), &FEED_READER_T::on_text);
    XML_SetStartDoctypeDeclHandler (parser.get(), &FEED_READER_T::on_doctype);
    XML_SetParamEntityParsing (parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

    const auto* bytes = static_cast<const char*> (data);
    size_t offset = 0;

    do
    {
        if (should_stop && should_stop())
            return failure (STOPPED);

        const auto length = std::min (PARSE_CHUNK_BYTES, num_bytes - offset);
        const auto is_last = offset + length == num_bytes;

        if (XML_Parse (parser.get(), bytes + offset, (int) length, is_last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK)
        {
            if (reader.refusal.isNotEmpty())
                return failure (reader.refusal);

            return failure (juce::String ("feed is not well-formed XML: ") + XML_ErrorString (XML_GetErrorCode (parser.get()))
                            + " at line " + juce::String ((juce::int64) XML_GetCurrentLineNumber (parser.get()))
                            + ", column " + juce::String ((juce::int64) XML_GetCurrentColumnNumber (parser.get())));
        }

        offset += length;
    } while (offset < num_bytes);

    if (reader.root_name != "rss")
        return failure ("feed is not RSS (root element <" + shortened (reader.root_name, MAX_SHOWN_NAME_CHARACTERS) + ">)");

    if (! reader.has_channel)
        return failure ("feed has no <channel>");

    APPCAST_T appcast;

    for (const auto& item : reader.items)
        if (auto release = read_item (item, appcast.skipped))
            appcast.items.push_back (std::move (*release));

    return appcast;
}

std::optional<APPCAST_ITEM_T> newest_item (const std::vector<APPCAST_ITEM_T>& items, const std::function<bool()>& should_stop)
{
    const APPCAST_ITEM_T* newest = nullptr;
    std::optional<VERSION_T> newest_version;

    for (const auto& item : items)
    {
        if (should_stop && should_stop())
            return std::nullopt;

        VERSION_T version (item.version);

        if (newest == nullptr || version.compare (*newest_version) > 0)
        {
            newest = &item;
            newest_version = std::move (version);
        }
    }

    if (newest == nullptr)
        return std::nullopt;

    return *newest;
}
} // namespace sonvella
