#include "platform/linux/update_library/xml_nesting.h"

#include <cstring>

namespace sonvella
{
namespace
{
// The walk's position in the text; `at` never passes `end`.
struct CURSOR_T
{
    const char* at;
    const char* end;

    bool done() const noexcept { return at >= end; }
    char peek (size_t ahead = 0) const noexcept { return (size_t) (end - at) > ahead ? at[ahead] : '\0'; }

    bool starts_with (const char* text) const noexcept
    {
        const auto length = std::strlen (text);
        return (size_t) (end - at) >= length && std::memcmp (at, text, length) == 0;
    }

    // Moves past the next occurrence of `text`; false (at the end) when there is none.
    bool skip_past (const char* text) noexcept
    {
        const auto length = std::strlen (text);

        for (; (size_t) (end - at) >= length; ++at)
        {
            if (std::memcmp (at, text, length) == 0)
            {
                at += length;
                return true;
            }
        }

        at = end;
        return false;
    }
};

// A subset of the characters the parser takes for names, so that wherever this walk reads a name
// the parser reads the same one.
bool is_name_char (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || c == '_' || c == '-' || c == ':' || c == '.';
}

bool is_blank (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void skip_blanks (CURSOR_T& cursor) noexcept
{
    while (! cursor.done() && is_blank (cursor.peek()))
        ++cursor.at;
}

void skip_name (CURSOR_T& cursor) noexcept
{
    while (! cursor.done() && is_name_char (cursor.peek()))
        ++cursor.at;
}

enum TAG_END_E : int
{
    TAG_OPEN,         // ended with ">": the element has content
    TAG_SELF_CLOSED,  // ended with "/>"
    TAG_UNTERMINATED, // the text ended inside the tag
    TAG_UNSUPPORTED
};

// Reads the rest of a start tag after its name: blanks, name="value" pairs, then ">" or "/>".
TAG_END_E read_tag_rest (CURSOR_T& cursor) noexcept
{
    for (;;)
    {
        skip_blanks (cursor);

        if (cursor.done())
            return TAG_UNTERMINATED;

        const auto c = cursor.peek();

        if (c == '>')
        {
            ++cursor.at;
            return TAG_OPEN;
        }

        if (c == '/' && cursor.peek (1) == '>')
        {
            cursor.at += 2;
            return TAG_SELF_CLOSED;
        }

        if (! is_name_char (c))
            return TAG_UNSUPPORTED;

        skip_name (cursor);
        skip_blanks (cursor);

        if (cursor.done())
            return TAG_UNTERMINATED;

        if (cursor.peek() != '=')
            return TAG_UNSUPPORTED;

        ++cursor.at;
        skip_blanks (cursor);

        if (cursor.done())
            return TAG_UNTERMINATED;

        const auto quote = cursor.peek();

        if (quote != '"' && quote != '\'')
            return TAG_UNSUPPORTED;

        ++cursor.at;
        const char closing[] = { quote, '\0' };

        if (! cursor.skip_past (closing))
            return TAG_UNTERMINATED;
    }
}
} // namespace

XML_NESTING_E xml_nesting_within (const char* utf8, size_t num_bytes, int max_depth) noexcept
{
    if (utf8 == nullptr)
        return XML_NESTING_OK;

    // The parser sees the text only up to its first NUL.
    const auto* nul = static_cast<const char*> (std::memchr (utf8, 0, num_bytes));
    CURSOR_T cursor { utf8, nul != nullptr ? nul : utf8 + num_bytes };
    int depth = 0;

    while (cursor.skip_past ("<"))
    {
        const auto c = cursor.peek();

        if (c == '/')
        {
            // Every "</" ends the element the parser is in, whatever name follows.
            if (depth > 0)
                --depth;

            cursor.skip_past (">");
            continue;
        }

        if (c == '?')
        {
            cursor.skip_past ("?>");
            continue;
        }

        if (c == '!')
        {
            if (cursor.starts_with ("!--"))
                cursor.skip_past ("-->");
            else if (cursor.starts_with ("![CDATA["))
                cursor.skip_past ("]]>");
            else
                return XML_NESTING_UNSUPPORTED;

            continue;
        }

        if (! is_name_char (c) || c == '-' || c == '.' || (c >= '0' && c <= '9'))
            return XML_NESTING_UNSUPPORTED;

        if (++depth > max_depth)
            return XML_NESTING_TOO_DEEP;

        skip_name (cursor);

        switch (read_tag_rest (cursor))
        {
            case TAG_OPEN:          break;
            case TAG_SELF_CLOSED:   --depth; break;
            case TAG_UNTERMINATED:  return XML_NESTING_OK;
            case TAG_UNSUPPORTED:   return XML_NESTING_UNSUPPORTED;
        }
    }

    return XML_NESTING_OK;
}
} // namespace sonvella
