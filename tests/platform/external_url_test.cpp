/*
 * Checks which addresses this opener accepts when no backend is given: https to any host, or plain
 * http only to a loopback host. It also checks that an accepted address reaches the fake browser
 * unchanged, as a single argument. Any expansion by a shell would have created a marker file.
 */
#include "platform/external_url.h"

#include "support/fake_browser.h"

#include <gtest/gtest.h>

namespace sonvella
{
TEST (EXTERNAL_URL, OnlyHttpsOrLoopbackHttpAddressesAreOpenable)
{
    struct CASE_T
    {
        const char* url;
        bool openable;
    };

    for (const auto& row : { CASE_T { "https://accounts.example.com/o/oauth2/auth?state=s1", true },
                             CASE_T { "HTTPS://example.com", true },
                             CASE_T { "http://127.0.0.1:18787/dev/google/authorize?state=s1", true },
                             CASE_T { "http://localhost/x", true },
                             CASE_T { "http://[::1]:8080/x", true },
                             CASE_T { "http://example.com/x", false },
                             CASE_T { "http://127.0.0.1.example.com/x", false },
                             CASE_T { "http://127.0.0.1@example.com/x", false },
                             CASE_T { "https://", false },
                             CASE_T { "https:///path", false },
                             CASE_T { "file:///etc/passwd", false },
                             CASE_T { "javascript:alert(1)", false },
                             CASE_T { "--help", false },
                             CASE_T { "", false },
                             CASE_T { "https://example.com/a b", false },
                             CASE_T { "https://example.com/\n", false } })
    {
        EXPECT_EQ (is_openable_external_url (row.url), row.openable) << row.url;
    }
}

TEST (EXTERNAL_URL, TheAddressReachesTheOpenerAsOneArgumentAndNoShell)
{
    test::FAKE_BROWSER_T browser;
    const auto marker = browser.folder.getChildFile ("ran");
    // The quotes, $() substitution, backticks and semicolon would each create the marker if a
    // shell ever read the address.
    const auto hostile = "https://example.com/\"$(touch${IFS}" + marker.getFullPathName() + ")\"`touch${IFS}"
                         + marker.getFullPathName() + "`;x";

    EXPECT_TRUE (open_external_url (hostile));
    ASSERT_TRUE (browser.wait_for_opened (1));
    // The fake browser received exactly one argument, identical to the input.
    EXPECT_EQ (browser.opened(), juce::StringArray { hostile });
    EXPECT_FALSE (marker.exists());

    // A file address is refused, so nothing is opened.
    EXPECT_FALSE (open_external_url ("file:///etc/passwd"));
}
} // namespace sonvella
