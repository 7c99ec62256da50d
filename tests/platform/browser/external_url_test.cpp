/*
 * Checks which addresses may be handed to the system browser, which depends on whether the backend
 * in use is a loopback HTTP one. It also checks that an address reaches the opener as a single
 * argument without passing through a shell. A fake browser records what it was asked to open.
 */
#include "platform/browser/external_url.h"
#include "platform/browser/web_address.h"

#include "support/fake_browser.h"

#include <gtest/gtest.h>

namespace sonvella
{
// Plain http is accepted only for a loopback host, and only when the backend itself is loopback;
// https is accepted from either backend.
TEST (EXTERNAL_URL, OnlyHttpsOrLoopbackHttpFromALoopbackBackendIsOpenable)
{
    // The address comes from a development backend on this machine, or from a shipped one.
    const juce::String development ("http://127.0.0.1:18787");
    const juce::String shipped ("https://api.sonvella.app");

    struct CASE_T
    {
        const char* url;
        bool from_development;
        bool from_shipped;
    };

    for (const auto& row : { CASE_T { "https://accounts.example.com/o/oauth2/auth?state=s1", true, true },
                             CASE_T { "HTTPS://example.com", true, true },
                             CASE_T { "http://127.0.0.1:18787/dev/google/authorize?state=s1", true, false },
                             CASE_T { "http://localhost/x", true, false },
                             CASE_T { "http://[::1]:8080/x", true, false },
                             CASE_T { "http://example.com/x", false, false },
                             CASE_T { "http://127.0.0.1.example.com/x", false, false },
                             CASE_T { "http://127.0.0.1@example.com/x", false, false },
                             CASE_T { "https://", false, false },
                             CASE_T { "https:///path", false, false },
                             CASE_T { "file:///etc/passwd", false, false },
                             CASE_T { "javascript:alert(1)", false, false },
                             CASE_T { "--help", false, false },
                             CASE_T { "", false, false },
                             CASE_T { "https://example.com/a b", false, false },
                             CASE_T { "https://example.com/\n", false, false } })
    {
        EXPECT_EQ (is_openable_external_url (row.url, development), row.from_development) << row.url;
        EXPECT_EQ (is_openable_external_url (row.url, shipped), row.from_shipped) << row.url;
    }

    // The program's own backend decides by default: this build's API_BASE_URL.
    EXPECT_EQ (is_openable_external_url ("http://127.0.0.1:18787/x"), is_loopback_http_address (API_BASE_URL));
}

TEST (EXTERNAL_URL, TheAddressReachesTheOpenerAsOneArgumentAndNoShell)
{
    test::FAKE_BROWSER_T browser;
    const auto marker = browser.folder.getChildFile ("ran");
    // Carries command substitution, backticks and a semicolon, any of which a shell would act on
    // by creating the marker file.
    const auto hostile = "https://example.com/\"$(touch${IFS}" + marker.getFullPathName() + ")\"`touch${IFS}"
        + marker.getFullPathName() + "`;x";

    EXPECT_TRUE (open_external_url (hostile));
    ASSERT_TRUE (browser.wait_for_opened (1));
    EXPECT_EQ (browser.opened(), juce::StringArray { hostile });
    // The marker never appears and the recorded argument is byte-for-byte the input, so no shell
    // ran.
    EXPECT_FALSE (marker.exists());

    // A refused scheme makes the call fail before any opener is launched.
    EXPECT_FALSE (open_external_url ("file:///etc/passwd"));
}
} // namespace sonvella
