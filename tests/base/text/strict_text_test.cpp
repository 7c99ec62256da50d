// The door every outside byte passes before it becomes text.
#include "base/text/strict_json.h"
#include "base/text/strict_text.h"

#include <gtest/gtest.h>

namespace sonvella
{
TEST (STRICT_TEXT, TakesWellFormedUtf8WithoutNulOnly)
{
    struct ROW_T
    {
        std::string bytes;
        bool strict;
    };

    const ROW_T rows[] = {
        { "", true },
        { "plain ASCII ~", true },
        { "\xc3\xa9", true }, // U+00E9
        { "\xe2\x80\x94", true }, // U+2014
        { "\xef\xbb\xbf{}", true }, // a byte-order mark is a character like any other
        { "\xf0\x9f\x98\x80", true }, // U+1F600
        { "\xf4\x8f\xbf\xbf", true }, // U+10FFFF, the last code point
        { std::string ("a\0b", 3), false }, // NUL
        { std::string (1, '\0'), false },
        { "\x80", false }, // a continuation byte alone
        { "\xc3", false }, // a sequence cut short at the end
        { "\xe2\x80", false },
        { "\xc3\x41", false }, // a lead byte followed by ASCII
        { "\xd7&code=x", false }, // ... as in a link whose code would be logged
        { "\xc0\x80", false }, // overlong forms
        { "\xe0\x80\xaf", false },
        { "\xf0\x80\x80\xaf", false },
        { "\xed\xa0\x80", false }, // U+D800, a surrogate
        { "\xed\xbf\xbf", false }, // U+DFFF
        { "\xf4\x90\x80\x80", false }, // above U+10FFFF
        { "\xf5\x80\x80\x80", false },
        { "\xfe", false },
        { "\xff\xff", false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String::toHexString (row.bytes.data(), (int) row.bytes.size()));
        EXPECT_EQ (is_strict_utf8 (row.bytes.data(), row.bytes.size()), row.strict);

        const auto text = strict_utf8_text (row.bytes.data(), row.bytes.size());
        ASSERT_EQ (text.has_value(), row.strict);

        // Taken text keeps its bytes exactly.
        if (text.has_value())
        {
            EXPECT_EQ (std::string (text->toRawUTF8(), text->getNumBytesAsUTF8()), row.bytes);
        }
    }

    // Only the given bytes count: a NUL after them is no part of the text.
    EXPECT_TRUE (is_strict_utf8 ("ab\0", 2));
    EXPECT_FALSE (is_strict_utf8 (nullptr, 1));
    EXPECT_EQ (strict_utf8_text (juce::MemoryBlock ("\xe2\x80\x94", 3)), juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94")));
}

TEST (STRICT_TEXT, FindsTextThatWasMadeLeniently)
{
    EXPECT_TRUE (is_strict_text (juce::String (juce::CharPointer_UTF8 ("sonvella://auth/google?x=\xe2\x80\x94"))));
    EXPECT_TRUE (is_strict_text ({}));

    // juce::String keeps malformed bytes as it was given them; the check sees them.
    const char malformed[] = "sonvella://auth/google?state=1&x=\xd7&code=SECRET";
    EXPECT_FALSE (is_strict_text (juce::String (juce::CharPointer_UTF8 (malformed), juce::CharPointer_UTF8 (malformed + sizeof (malformed) - 1))));

    // Every byte is checked, however the framework would count the characters: a lead byte that
    // decodes to U+0000 ends JUCE's count of bytes two bytes early here.
    for (const std::string bytes : { "ab\xc0", "th/google?state=1\xc0l&code=x", "{}\xe0" })
    {
        const juce::String text (juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size()));
        EXPECT_EQ (raw_size_of (text), bytes.size()) << bytes;
        EXPECT_FALSE (is_strict_text (text)) << bytes;
        juce::var parsed;
        EXPECT_TRUE (parse_strict_json (text, parsed).failed()) << bytes;
    }
}
TEST (STRICT_TEXT, RepairsEachIllFormedSequenceToOneReplacementCharacter)
{
    const std::string replacement = "\xef\xbf\xbd";
    const std::pair<std::string, std::string> rows[] = {
        { "", "" },
        { "ann@example.com", "ann@example.com" },
        { "\xc3\xa9\xf0\x9f\x98\x80", "\xc3\xa9\xf0\x9f\x98\x80" },
        { "x\xed\xa0\x80y", "x" + replacement + "y" }, // a lone surrogate
        { "x\xf4\x90\x80\x80y", "x" + replacement + "y" }, // above U+10FFFF
        { "x\xc0\x80y", "x" + replacement + "y" }, // overlong
        { "x\x80\x80y", "x" + replacement + replacement + "y" }, // stray continuation bytes
        { "x\xe2\x80", "x" + replacement }, // cut short at the end
        { "\xff", replacement },
    };

    for (const auto& [bytes, repaired] : rows)
    {
        SCOPED_TRACE (juce::String::toHexString (bytes.data(), (int) bytes.size()));
        const auto result = valid_utf8_of (bytes.data(), bytes.size());
        EXPECT_EQ (result, repaired);
        EXPECT_TRUE (is_strict_utf8 (result.data(), result.size()));
    }
}
} // namespace sonvella
