#include "platform/url_scheme/startup_url.h"

#include <gtest/gtest.h>

namespace sonvella
{
TEST (URL_SCHEME, StartupUrlIsTheFirstCaseSensitiveLinkWithoutItsQuotes)
{
    struct CASE_T
    {
        const char* command_line;
        const char* url;
    };
    const CASE_T cases[] = {
        { R"("C:\Program Files\Sonvella\Sonvella.exe" "sonvella://auth/google?code=abc&state=xyz")", "sonvella://auth/google?code=abc&state=xyz" },
        { "Sonvella.exe sonvella://auth/google?code=abc --verbose \"x\"", "sonvella://auth/google?code=abc" },
        { "Sonvella.exe sonvella://auth/google?code=abc", "sonvella://auth/google?code=abc" },
        // A quote before the link ends it at the next quote, past any space; without a closing
        // quote the link runs to the end.
        { R"(app "sonvella://a b" c)", "sonvella://a b" },
        { R"(app "sonvella://auth/google?code=abc)", "sonvella://auth/google?code=abc" },
        // Anything else before it (here "=") makes it end at a space.
        { R"(app --url=sonvella://x "y")", "sonvella://x" },
        { "Sonvella.exe sonvella://first sonvella://second", "sonvella://first" },
        { R"("app" "SONVELLA://upper" "Sonvella://mixed" "sonvella://lower")", "sonvella://lower" },
        { "Sonvella.exe --verbose", "" },
        { "Sonvella.exe SONVELLA://auth/google?code=abc", "" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (find_startup_url (c.command_line), juce::String (c.url)) << c.command_line;
}
} // namespace sonvella
