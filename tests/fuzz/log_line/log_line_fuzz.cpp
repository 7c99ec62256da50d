// The log's escaping: any UTF-8 text as a value inside a line. The escaped line holds no character
// that breaks a line or reorders how it shows (controls, separators, bidirectional embeddings,
// overrides, isolates and marks), is at most MAX_LOG_LINE_CHARACTERS long and an ellipsis, and
// reads back to the line it was made from, or, cut, to a start of it.
#include "base/log/file_log.h"
#include "base/text/strict_text.h"

#include "fuzz/fuzz_support.h"

#include <optional>

using namespace sonvella;

FUZZ_ENVIRONMENT()

namespace
{
bool may_not_show (juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029 || (c >= 0x202a && c <= 0x202e)
        || (c >= 0x2066 && c <= 0x2069) || c == 0x061c || c == 0x200e || c == 0x200f;
}

// Reads the escapes back: "\\", "\n", "\r", "\t", "\xHH", "\uHHHH"; nothing for any other.
std::optional<juce::String> unescaped (const juce::String& written)
{
    juce::String line;
    auto p = written.getCharPointer();

    while (! p.isEmpty())
    {
        const auto c = p.getAndAdvance();

        if (c != '\\')
        {
            line << juce::String::charToString (c);
            continue;
        }

        const auto kind = p.getAndAdvance();
        const int digits = kind == 'x' ? 2 : (kind == 'u' ? 4 : 0);

        if (kind == '\\' || kind == 'n' || kind == 'r' || kind == 't')
        {
            line << (kind == '\\' ? "\\" : kind == 'n' ? "\n"
                         : kind == 'r'                 ? "\r"
                                                       : "\t");
            continue;
        }

        if (digits == 0)
            return std::nullopt;

        juce::String hex;

        for (int i = 0; i < digits; ++i)
            hex << juce::String::charToString (p.getAndAdvance());

        if (! hex.containsOnly ("0123456789abcdef") || hex.length() != digits)
            return std::nullopt;

        line << juce::String::charToString ((juce::juce_wchar) hex.getHexValue32());
    }

    return line;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FUZZ_INPUT_BEGINS();
    const auto value = strict_utf8_text (reinterpret_cast<const char*> (data), size);

    if (! value.has_value())
        return 0;

    const auto line = "[auth] m: " + *value;
    const auto escaped = escape_log_line (line);
    const auto ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");

    for (const auto c : escaped)
        FUZZ_CHECK (! may_not_show (c), "U+" + juce::String::toHexString ((int) c) + " left in the line");

    // Whole, or cut (an ellipsis marks it) to a start of the line within the length.
    if (unescaped (escaped) != std::optional<juce::String> (line))
    {
        FUZZ_CHECK (escaped.endsWith (ellipsis), "reads back to another line: " + escaped.substring (0, 200));
        const auto kept = unescaped (escaped.dropLastCharacters (1));
        FUZZ_CHECK (kept.has_value() && line.startsWith (*kept), "cut to another line: " + escaped.substring (0, 200));
    }

    FUZZ_CHECK (escaped.length() <= MAX_LOG_LINE_CHARACTERS + 1, "a line of " + juce::String (escaped.length()) + " characters");

    // The line goes out as escaped.
    log_line (line);
    FUZZ_CHECK (fuzz::log_lines() == juce::StringArray (escaped), "logged otherwise: " + fuzz::log_lines().joinIntoString ("|").substring (0, 200));
    return 0;
}
