#include "base/json_nesting.h"

#include <array>

namespace sonvella
{
namespace
{
// What a byte means to the scan. Every structural character is ASCII, and in UTF-8 no byte of a
// multi-byte sequence is ASCII, so the text can be walked byte by byte.
enum BYTE_CLASS_E : unsigned char
{
    OTHER = 0,
    END,       // NUL: the JSON reader stops here too
    OPEN,      // '[' or '{'
    CLOSE,     // ']' or '}'
    QUOTE,     // '"' or '\'' (juce::JSON reads strings in either quote)
    BACKSLASH, // escapes the next byte inside a string
};

constexpr std::array<unsigned char, 256> make_byte_classes()
{
    std::array<unsigned char, 256> classes {};
    classes[0] = END;
    classes[(unsigned char) '['] = OPEN;
    classes[(unsigned char) '{'] = OPEN;
    classes[(unsigned char) ']'] = CLOSE;
    classes[(unsigned char) '}'] = CLOSE;
    classes[(unsigned char) '"'] = QUOTE;
    classes[(unsigned char) '\''] = QUOTE;
    classes[(unsigned char) '\\'] = BACKSLASH;
    return classes;
}

constexpr auto BYTE_CLASSES = make_byte_classes();
} // namespace

bool json_nesting_within (const char* utf8, size_t num_bytes, int max_depth) noexcept
{
    if (utf8 == nullptr)
        return true;

    const auto* bytes = reinterpret_cast<const unsigned char*> (utf8);
    const auto* const end = bytes + num_bytes;
    int depth = 0;

    while (bytes < end)
    {
        const unsigned char c = *bytes++;

        switch (BYTE_CLASSES[c])
        {
            case OTHER:
            case BACKSLASH: // outside a string the reader fails on it; it escapes nothing
                break;

            case END:
                return true;

            case OPEN:
                if (++depth > max_depth)
                    return false;
                break;

            case CLOSE:
                // A stray closer is the reader's error to report; never let it lower the count
                // below zero, where it could hide later openers.
                if (depth > 0)
                    --depth;
                break;

            case QUOTE:
                // Skip the string literal: up to the same quote that is not escaped.
                for (;;)
                {
                    if (bytes >= end)
                        return true;

                    const unsigned char s = *bytes++;

                    if (s == c)
                        break;

                    if (s == 0)
                        return true;

                    if (s == '\\')
                    {
                        // The escaped byte never ends the string; a NUL there still ends the text.
                        if (bytes >= end || *bytes == 0)
                            return true;

                        ++bytes;
                    }
                }
                break;

            default:
                break;
        }
    }

    return true;
}

bool json_nesting_within (const juce::String& text, int max_depth) noexcept
{
    // juce::String keeps UTF-8; toRawUTF8 hands out its own buffer without a copy.
    return json_nesting_within (text.toRawUTF8(), text.getNumBytesAsUTF8(), max_depth);
}

juce::String json_nesting_failure (int max_depth)
{
    return "nesting deeper than " + juce::String (max_depth) + " levels of arrays and objects";
}
} // namespace sonvella
