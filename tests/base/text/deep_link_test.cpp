/*
 * Tests how the program's deep links are read and how they are logged. parse_query splits what
 * follows the first '?' at '&' and then at the first '='. It percent-decodes both key and value,
 * and its result is looked up by key without regard to case. redact_deep_link replaces the value
 * of each key that decodes to "code" in any case, and leaves the rest of the link as given.
 */
#include "base/text/deep_link.h"

#include <gtest/gtest.h>

namespace sonvella
{
TEST (DEEP_LINK, QueryPairsAreSplitDecodedAndLookedUpWithoutCase)
{
    struct CASE_T
    {
        const char* url;
        const char* key;
        const char* expected;
    };

    // These rows show that '+' becomes a space and that the later of two equal keys wins. A value
    // may hold '=', an empty value is kept, and a '?' after the first one belongs to the key.
    for (const auto& row : { CASE_T { "sonvella://auth/google?code=abc&state=xyz", "code", "abc" },
                             CASE_T { "sonvella://auth/google?code=abc&state=xyz", "state", "xyz" },
                             CASE_T { "sonvella://auth/google?CODE=abc", "code", "abc" },
                             CASE_T { "sonvella://auth/google?code=a%2Fb%2bc", "code", "a/b+c" },
                             CASE_T { "sonvella://auth/google?code=a+b", "code", "a b" },
                             CASE_T { "sonvella://auth/google?c%6Fde=x", "code", "x" },
                             CASE_T { "sonvella://auth/google?code=1&code=2", "code", "2" },
                             CASE_T { "sonvella://auth/google?code=a=b", "code", "a=b" },
                             CASE_T { "sonvella://auth/google?code=", "code", "" },
                             CASE_T { "sonvella://auth/google?a?b=c", "a?b", "c" },
                             CASE_T { "sonvella://auth/google?x=%E2%80%94", "x", "\xe2\x80\x94" } })
    {
        SCOPED_TRACE (row.url);
        // The expected text goes through fromUTF8, so the row of escaped bytes compares as one
        // decoded character.
        EXPECT_EQ (parse_query (row.url)[row.key], juce::String::fromUTF8 (row.expected));
    }

    // No "?", pieces without "=", and pieces that start with "=" give nothing.
    EXPECT_EQ (parse_query ("sonvella://auth/google").size(), 0);
    EXPECT_EQ (parse_query ("sonvella://auth/google?").size(), 0);
    EXPECT_EQ (parse_query ("sonvella://auth/google?flag&=orphan&&").size(), 0);
}

TEST (DEEP_LINK, LoggedLinksHideEveryCode)
{
    struct CASE_T
    {
        const char* url;
        const char* logged;
    };

    // Only values are replaced; everything else stays byte for byte, the percent-escaped key
    // included. Keys that merely contain "code" are left alone, and so are pieces without '=' or
    // without a key.
    for (const auto& row : { CASE_T { "sonvella://auth/google?code=4%2F0Ab&state=s1", "sonvella://auth/google?code=REDACTED&state=s1" },
                             CASE_T { "sonvella://auth/google?state=s1&CODE=x&code=y", "sonvella://auth/google?state=s1&CODE=REDACTED&code=REDACTED" },
                             CASE_T { "sonvella://auth/google?c%6fde=x", "sonvella://auth/google?c%6fde=REDACTED" },
                             CASE_T { "sonvella://auth/google?code=", "sonvella://auth/google?code=REDACTED" },
                             CASE_T { "sonvella://auth/google?codes=x&zipcode=y", "sonvella://auth/google?codes=x&zipcode=y" },
                             CASE_T { "sonvella://auth/google?state=s1", "sonvella://auth/google?state=s1" },
                             CASE_T { "sonvella://auth/google", "sonvella://auth/google" },
                             CASE_T { "sonvella://x?code&=code&", "sonvella://x?code&=code&" } })
    {
        EXPECT_EQ (redact_deep_link (row.url), row.logged) << row.url;
    }
}
} // namespace sonvella
