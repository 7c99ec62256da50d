// A guard for outside XML (the appcast): juce::XmlDocument recurses once per nested element
// without limit, so nesting is measured, and unfollowable markup refused, before parsing.
#pragma once

#include <cstddef>

namespace sonvella
{
// Appcasts nest five levels deep (rss, channel, item, enclosure); this leaves ample room.
constexpr int MAX_APPCAST_NESTING = 64;

enum XML_NESTING_E : int
{
    XML_NESTING_OK = 0,
    // Some element lies more than the allowed number of levels deep.
    XML_NESTING_TOO_DEEP = 1,
    // Markup that a feed never needs and that would make the count unreliable: a document type
    // declaration (and with it entity definitions) or any other "<!" that is not a comment or a
    // CDATA section, a tag whose name does not follow its "<" at once, a non-ASCII or otherwise
    // unusual tag or attribute name, an attribute without "=" and a quoted value, or anything
    // else inside a tag.
    XML_NESTING_UNSUPPORTED = 2
};

// Walks at most `num_bytes` bytes of UTF-8 text, stopping early at a NUL byte as the parser does.
// Within the accepted markup the count is never lower than the element depth juce::XmlDocument
// reaches on the same text: every start tag adds a level, every "</" and every "/>" that ends a
// start tag takes one away; comments, processing instructions, CDATA sections and quoted
// attribute values are skipped. An unterminated construct ends the walk (the parser reports it).
XML_NESTING_E xml_nesting_within (const char* utf8, size_t num_bytes, int max_depth = MAX_APPCAST_NESTING) noexcept;
} // namespace sonvella
