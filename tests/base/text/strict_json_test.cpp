// The strict check in front of juce::JSON::parse that every reader of outside JSON uses.
#include "base/text/strict_json.h"

#include <gtest/gtest.h>

#include <vector>

namespace sonvella
{
namespace
{
std::string repeat (const std::string& piece, int times)
{
    std::string out;
    out.reserve (piece.size() * (size_t) times);

    for (int i = 0; i < times; ++i)
        out += piece;

    return out;
}

// At the program's own limit of nesting (512 levels), or at the given one.
juce::Result check (const std::string& text)
{
    return check_strict_json (text.data(), text.size());
}

juce::Result check (const std::string& text, int max_depth)
{
    return check_strict_json (text.data(), text.size(), max_depth);
}

// The real nesting of a parsed value ("[]" is one level).
int depth_of (const juce::var& value)
{
    int deepest = 0;

    if (auto* array = value.getArray())
        for (const auto& element : *array)
            deepest = juce::jmax (deepest, depth_of (element));
    else if (auto* object = value.getDynamicObject())
        for (const auto& property : object->getProperties())
            deepest = juce::jmax (deepest, depth_of (property.value));
    else
        return 0;

    return deepest + 1;
}
} // namespace

TEST (STRICT_JSON, AcceptsStrictJsonOnly)
{
    struct ROW_T
    {
        std::string text;
        // Empty: accepted; otherwise a piece of the failure's message.
        const char* refusal;
    };

    const ROW_T rows[] = {
        { "[]", "" },
        { " {\"a\": [1, -2.5e3, true, false, null, {\"b\": \"\\u00e9\\n\\\"\"}]}\r\n", "" },
        { "\"a scalar\"", "" },
        { "[\"\\ud83d\\ude00\", \"\xe2\x80\x94\"]", "" },
        { "[9223372036854775807, -9223372036854775807, 0, -0, 1e308, 1E-999999999, 0e-000000000123456789, 1e-310]", "" },
        { "[0.1000000000000000055511151231257827021181583404541015625, 1.7976931348623157e308, -1234567890123456789.01234567890123e-5]", "" },
        { "[92233720368547758070e-1]", "a number out of range" },

        { "", "unexpected end of input" },
        { "   ", "unexpected end of input" },
        { "{", "unexpected end of input" },
        { "[1,]", "syntax error" },
        { "['single']", "syntax error" },
        { "[1] [2]", "syntax error" },
        { "// note\n[]", "syntax error" },
        { "[\"tab\there\"]", "syntax error" },
        { "[\"\\a\"]", "syntax error" },
        { "[\"\\ud800\"]", "syntax error" },
        { "[\"\\udc00\\ud800\"]", "syntax error" },
        { "[01]", "syntax error" },
        { "[NaN]", "syntax error" },
        { "[-]", "syntax error" },
        // What the reader behind the check would read wrongly.
        { "[\"\\u0000\"]", "a string holding U+0000" },
        { "{\"a\\u0000b\": 1}", "a string holding U+0000" },
        { "[9223372036854775808]", "a number out of range" },
        { "[-9223372036854775808]", "a number out of range" },
        { "[18446744073709551616]", "a number out of range" },
        { "[13333333333333333333333.5]", "a number out of range" },
        { "[1e309]", "a number out of range" },
        { "[0e1234567890]", "a number out of range" },
        { "[1.5e-0001234567890]", "a number out of range" },
        // Read by the framework's decimal reader as 0 or as infinity.
        { "[0.0000000000000000000001]", "a number out of range" },
        { "[100000e-310]", "a number out of range" },
        { "[0.00001e310]", "a number out of range" },
        { "[0e+000000000123456789]", "a number out of range" },
        // Bytes that are not UTF-8 text, even inside a string.
        { "[\"\xff\"]", "not UTF-8 text" },
        { "[\"\xc3\"]", "not UTF-8 text" },
        { std::string ("[1]\0[[[", 7), "not UTF-8 text" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text.substr (0, 60));
        const auto result = check (row.text);

        if (row.refusal[0] == 0)
            EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        else
            EXPECT_TRUE (result.failed() && result.getErrorMessage().contains (row.refusal)) << result.getErrorMessage();
    }
}

TEST (STRICT_JSON, CountsNestingUpToTheLimit)
{
    EXPECT_TRUE (check ("5", 0).wasOk());
    EXPECT_TRUE (check ("[]", 1).wasOk());
    EXPECT_FALSE (check ("[]", 0).wasOk());
    EXPECT_TRUE (check ("[[], {}, {\"a\": 1}]", 2).wasOk());
    EXPECT_FALSE (check ("[[], {}, {\"a\": []}]", 2).wasOk());
    EXPECT_TRUE (check ("[\"[[[[\", \"{{{{\"]", 1).wasOk());

    EXPECT_TRUE (check (repeat ("[", 512) + repeat ("]", 512)).wasOk());
    EXPECT_TRUE (check (repeat ("{\"a\":", 511) + "[]" + repeat ("}", 511)).wasOk());

    const auto too_deep = check (repeat ("[", 513) + repeat ("]", 513));
    EXPECT_EQ (too_deep.getErrorMessage(), "nesting deeper than 512 levels of arrays and objects");
    EXPECT_EQ (json_nesting_failure (7), "nesting deeper than 7 levels of arrays and objects");

    // Far too deep is refused as soon as the limit is passed: nothing recurses.
    EXPECT_FALSE (check (repeat ("[", 1000000)).wasOk());
    EXPECT_FALSE (check (repeat ("{\"type\":\"FRAME\",\"children\":[", 100000)).wasOk());
    EXPECT_TRUE (check ("[" + repeat ("[[]],", 100000) + "[]]").wasOk());
}

TEST (STRICT_JSON, WhatTheReaderBuildsIsExactlyAsDeepAsWasCounted)
{
    for (const std::string& text : std::vector<std::string> { "[]", "[[1],[2,[3]]]", "{\"a\":[{\"b\":{}}]}", "[\"[\", \"]\", [[]]]",
                                                              "{\"k\\\"[\":[[[\"\\\\\"]]]}", repeat ("[", 512) + repeat ("]", 512) })
    {
        SCOPED_TRACE (text.substr (0, 60));
        juce::var parsed;
        ASSERT_TRUE (parse_strict_json (juce::String (text), parsed).wasOk());

        const auto real = depth_of (parsed);
        EXPECT_TRUE (check (text, real).wasOk());
        EXPECT_FALSE (check (text, real - 1).wasOk());
    }
}

TEST (STRICT_JSON, ParsesWithTheFrameworkReaderOnceChecked)
{
    juce::var parsed;
    ASSERT_TRUE (parse_strict_json (juce::String (juce::CharPointer_UTF8 ("{\"token\":\"t\",\"n\":[1,2.5],\"s\":\"\xc3\xa9\\ud83d\\ude00\"}")), parsed).wasOk());
    EXPECT_EQ (parsed["token"].toString(), "t");
    EXPECT_EQ ((double) parsed["n"][1], 2.5);
    EXPECT_EQ (parsed["s"].toString(), juce::String (juce::CharPointer_UTF8 ("\xc3\xa9\xf0\x9f\x98\x80")));

    // A refused text leaves the value void, whatever it held before.
    parsed = 5;
    const auto refused = parse_strict_json (juce::String ("[-\",[[[["), parsed);
    EXPECT_TRUE (refused.failed());
    EXPECT_TRUE (parsed.isVoid());

    // Strict JSON that is no object or array: juce::JSON's reader refuses it in its own words.
    const auto scalar = parse_strict_json (juce::String ("\"text\""), parsed);
    EXPECT_EQ (scalar.getErrorMessage(), "1:1: error: Expected '{' or '['");
    EXPECT_TRUE (parsed.isVoid());

    // Raw bytes that are not text never become a juce::String.
    const char bytes[] = "{\"a\":\"\xd7\"}";
    EXPECT_EQ (parse_strict_json (bytes, sizeof (bytes) - 1, parsed).getErrorMessage(), "not UTF-8 text");
}
} // namespace sonvella
