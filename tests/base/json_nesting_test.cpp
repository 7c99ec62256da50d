// The nesting guard that every reader of outside JSON applies before juce::JSON::parse.
#include "base/json_nesting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace sonvella
{
namespace
{
juce::String repeat (const juce::String& piece, int times)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < times; ++i)
        out << piece;
    return out.toString();
}
} // namespace

TEST (JSON_NESTING, DepthTable)
{
    struct ROW_T
    {
        const char* text;
        int max_depth;
        bool within;
    };

    const ROW_T rows[] = {
        { "", 0, true },
        { "5", 0, true },
        { "\"text\"", 0, true },
        { "[]", 0, false },
        { "[]", 1, true },
        { "{}", 1, true },
        { "[[]]", 1, false },
        { "[[]]", 2, true },
        { "[[], [], {}]", 2, true },
        { "[[], [], {\"a\": []}]", 2, false },
        { "{\"a\": {\"b\": [1, 2]}}", 3, true },
        { "{\"a\": {\"b\": [1, 2]}}", 2, false },
        // Brackets inside strings do not count, whichever quote opens the string.
        { "[\"[[[[\"]", 1, true },
        { "[\"{{{{\"]", 1, true },
        { "['[[[[']", 1, true },
        { "[\"it's [[\"]", 1, true },
        { "['say \"[[\"']", 1, true },
        { "{\"[[[\": \"]]]\"}", 1, true },
        // Escapes: an escaped quote does not end the string, an escaped backslash does not escape the quote.
        { "[\"\\\"[[[\"]", 1, true },
        { "[\"\\\\\", [[]]]", 2, false },
        { "[\"\\\\\", [[]]]", 3, true },
        { "['\\'[[[']", 1, true },
        { "[\"\\u005b[[\"]", 1, true },
        // A string that never ends hides what follows; the reader fails on it anyway.
        { "[\"[[[[[[", 1, true },
        // Stray closers never lower the count below zero.
        { "]]]][[", 1, false },
        { "]]]][[", 2, true },
        { "[]]][[]", 2, true },
        { "[]]][[]", 1, false },
        // Unclosed openers count.
        { "[[[", 2, false },
        { "[[[", 3, true },
        { "[{[{", 4, true },
        { "[{[{", 3, false },
    };

    for (const auto& row : rows)
    {
        EXPECT_EQ (json_nesting_within (juce::String (row.text), row.max_depth), row.within)
            << row.text << " within " << row.max_depth;
        EXPECT_EQ (json_nesting_within (row.text, std::strlen (row.text), row.max_depth), row.within)
            << row.text << " within " << row.max_depth << " (bytes)";
    }
}

TEST (JSON_NESTING, TheBoundItself)
{
    EXPECT_EQ (MAX_JSON_NESTING, 512);
    EXPECT_TRUE (json_nesting_within (repeat ("[", 512) + repeat ("]", 512)));
    EXPECT_FALSE (json_nesting_within (repeat ("[", 513) + repeat ("]", 513)));
    EXPECT_TRUE (json_nesting_within (repeat ("{\"a\":", 511) + "[]" + repeat ("}", 511)));
    EXPECT_FALSE (json_nesting_within (repeat ("{\"a\":", 512) + "[]" + repeat ("}", 512)));
    EXPECT_EQ (json_nesting_failure(), "nesting deeper than 512 levels of arrays and objects");
    EXPECT_EQ (json_nesting_failure (7), "nesting deeper than 7 levels of arrays and objects");
}

TEST (JSON_NESTING, HundredThousandLevels)
{
    EXPECT_FALSE (json_nesting_within (repeat ("[", 100000)));
    EXPECT_FALSE (json_nesting_within (repeat ("{\"type\":\"FRAME\",\"children\":[", 100000)));
    // Many shallow values side by side are fine.
    EXPECT_TRUE (json_nesting_within ("[" + repeat ("[[]],", 100000) + "[]]"));
}

TEST (JSON_NESTING, RawBytesStopAtTheSizeAndAtNul)
{
    const char text[] = "[[[]]]";
    EXPECT_TRUE (json_nesting_within (text, 2, 2));
    EXPECT_FALSE (json_nesting_within (text, 3, 2));
    EXPECT_TRUE (json_nesting_within (text, 0, 0));
    EXPECT_TRUE (json_nesting_within (nullptr, 10, 0));

    const char with_nul[] = { '[', '[', '\0', '[', '[', '[' };
    EXPECT_TRUE (json_nesting_within (with_nul, sizeof (with_nul), 2));

    // A backslash as the last byte of a string never reads past the end.
    const char escape_at_end[] = { '[', '"', '\\' };
    EXPECT_TRUE (json_nesting_within (escape_at_end, sizeof (escape_at_end), 1));
    const char escaped_nul[] = { '"', '\\', '\0', '"', '[', '[' };
    EXPECT_TRUE (json_nesting_within (escaped_nul, sizeof (escaped_nul), 0));
}

TEST (JSON_NESTING, NonAsciiTextIsWalkedByBytes)
{
    // Multi-byte UTF-8 sequences never hold an ASCII byte.
    const juce::String text (juce::CharPointer_UTF8 ("[\"\xe2\x80\x94 [ \xe2\x86\x90\", [\"\xc3\xa9\"]]"));
    EXPECT_TRUE (json_nesting_within (text, 2));
    EXPECT_FALSE (json_nesting_within (text, 1));
}

TEST (JSON_NESTING, NeverBelowWhatTheReaderReaches)
{
    // For texts the reader accepts, the count is the reader's real depth.
    for (const juce::String text : { "[]", "[[1],[2,[3]]]", "{\"a\":[{\"b\":{}}]}", "['[', \"]\", [[]]]",
                                     "{\"k\\\"[\":[[[\"\\\\\"]]]}" })
    {
        juce::var parsed;
        ASSERT_TRUE (juce::JSON::parse (text, parsed).wasOk()) << text;

        std::function<int (const juce::var&)> depth = [&] (const juce::var& value) -> int
        {
            int deepest = 0;

            if (auto* array = value.getArray())
                for (const auto& element : *array)
                    deepest = juce::jmax (deepest, depth (element));
            else if (auto* object = value.getDynamicObject())
                for (const auto& property : object->getProperties())
                    deepest = juce::jmax (deepest, depth (property.value));
            else
                return 0;

            return deepest + 1;
        };

        const auto real = depth (parsed);
        EXPECT_TRUE (json_nesting_within (text, real)) << text;
        EXPECT_FALSE (json_nesting_within (text, real - 1)) << text;
    }
}
} // namespace sonvella
