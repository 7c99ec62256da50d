#include "base/named_resource.h"
#include "platform/updates/linux/update_library/appcast.h"
#include "platform/updates/linux/update_library/feed_address.h"
#include "platform/updates/linux/update_library/pem_key.h"
#include "platform/updates/linux/update_library/update_check.h"
#include "platform/updates/linux/update_library/update_library_state.h"
#include "platform/updates/linux/update_library/update_library_t.h"
#include "platform/updates/linux/update_library/version_compare.h"
#include "update_library_api.h"

#include "platform/fixtures/appcast_feed.h"
#include "support/fake_browser.h"
#include "support/log_capture.h"
#include "support/message_loop.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <condition_variable>
#include <thread>

namespace sonvella
{
namespace
{
// The limits of a feed the library reads: 1 MiB and 64 levels of elements.
constexpr size_t FEED_BYTE_LIMIT = 1048576;
constexpr int FEED_NESTING_LIMIT = 64;

int sign (int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

APPCAST_T read_text (const std::string& text)
{
    return read_appcast (text.data(), text.size());
}

std::string repeat (const std::string& text, int times)
{
    std::string result;

    for (int i = 0; i < times; ++i)
        result += text;

    return result;
}

std::string embedded_key()
{
    int size = 0;
    const auto* data = get_named_resource ("DSAPub_pem", size);
    return data != nullptr ? std::string (data, (size_t) size) : std::string();
}

std::atomic<int> found_calls { 0 };
std::atomic<int> not_found_calls { 0 };
std::atomic<int> error_calls { 0 };

void count_found()
{
    ++found_calls;
}
void count_not_found()
{
    ++not_found_calls;
}
void count_error()
{
    ++error_calls;
}

struct CALLBACK_COUNTS_T
{
    int found, not_found, error;

    bool operator== (const CALLBACK_COUNTS_T& other) const
    {
        return found == other.found && not_found == other.not_found && error == other.error;
    }
};

std::ostream& operator<< (std::ostream& out, const CALLBACK_COUNTS_T& counts)
{
    return out << "{ found " << counts.found << ", not found " << counts.not_found << ", error " << counts.error << " }";
}

CALLBACK_COUNTS_T callback_counts()
{
    return { found_calls.load(), not_found_calls.load(), error_calls.load() };
}

// The library's windows on the desktop (there is at most one).
std::vector<juce::TopLevelWindow*> update_windows()
{
    std::vector<juce::TopLevelWindow*> windows;

    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window = juce::TopLevelWindow::getTopLevelWindow (i); window->getName() == "Sonvella Update")
            windows.push_back (window);

    return windows;
}

// The texts of the visible labels under `parent`, in child order.
juce::StringArray label_texts (const juce::Component& parent)
{
    juce::StringArray texts;

    for (auto* child : parent.getChildren())
    {
        if (! child->isVisible())
            continue;

        if (auto* label = dynamic_cast<juce::Label*> (child))
            texts.add (label->getText());

        texts.addArray (label_texts (*child));
    }

    return texts;
}

juce::Button* find_button (const juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;

        if (auto* found = find_button (*child, text))
            return found;
    }

    return nullptr;
}
} // namespace

//==============================================================================
TEST (UPDATE_VERSION, ComparesByTheDocumentedRules)
{
    struct CASE_T
    {
        const char* newer;
        const char* older;
    };

    for (const auto& c : { CASE_T { "1.5", "1.5b3" },
                           CASE_T { "1.5.1", "1.5" },
                           CASE_T { "1.2.0", "1.2rc1" },
                           CASE_T { "1.10", "1.9" },
                           CASE_T { "0.1.23", "0.1.22" },
                           CASE_T { "1.0rc2", "1.0rc1" },
                           CASE_T { "1.0rc1", "1.0b9" },
                           CASE_T { "1.5b3", "1.5b2" },
                           CASE_T { "1.5.0b1", "1.5b1" },
                           CASE_T { "1.0", "1.0-beta" },
                           CASE_T { "2", "1.99.99" },
                           CASE_T { "1.100000000000000000001", "1.100000000000000000000" } })
    {
        EXPECT_EQ (sign (compare_versions (c.newer, c.older)), 1) << c.newer << " vs " << c.older;
        EXPECT_EQ (sign (compare_versions (c.older, c.newer)), -1) << c.older << " vs " << c.newer;
    }

    struct SAME_T
    {
        const char* a;
        const char* b;
    };

    for (const auto& c : { SAME_T { "1.5", "1.5" },
                           SAME_T { "0.1.22", "0.1.22" },
                           SAME_T { "1.02", "1.2" },
                           SAME_T { "1.5RC1", "1.5rc1" },
                           SAME_T { "1-5", "1.5" },
                           SAME_T { "1.5.", "1.5" },
                           SAME_T { "", "" } })
    {
        EXPECT_EQ (compare_versions (c.a, c.b), 0) << c.a << " vs " << c.b;
        EXPECT_EQ (compare_versions (c.b, c.a), 0) << c.b << " vs " << c.a;
    }
}

//==============================================================================
TEST (UPDATE_FEED_ADDRESS, HttpsAnywherePlainHttpOnlyToThisMachine)
{
    // A development feed on this machine; a shipped program's feed.
    const juce::String loopback_feed ("http://127.0.0.1:8080/appcast.xml");
    const juce::String shipped_feed ("https://sonvella.app/appcast.xml");

    for (const char* allowed : { "https://sonvella.app/appcast.xml",
                                 "HTTPS://Sonvella.App:8443/appcast.xml?channel=beta",
                                 "http://127.0.0.1:8080/appcast.xml",
                                 "http://localhost/appcast.xml",
                                 "http://[::1]:9000/appcast.xml",
                                 "https://sonvella.app",
                                 "https://10.0.0.255/appcast.xml",
                                 "https://cdn_1-eu.sonvella.app./appcast.xml" })
        EXPECT_EQ (feed_address_refusal (allowed, loopback_feed), "") << allowed;

    // From a shipped feed a redirect never leads to plain http, not even on this machine.
    for (const char* address : { "http://127.0.0.1:8080/appcast.xml", "http://localhost/appcast.xml", "http://[::1]:9000/appcast.xml" })
        EXPECT_NE (feed_address_refusal (address, shipped_feed), "") << address;

    EXPECT_EQ (feed_address_refusal ("https://cdn.sonvella.app/appcast.xml", shipped_feed), "");

    for (const char* refused : { "http://sonvella.app/appcast.xml",
                                 "http://0.0.0.0:8080/appcast.xml",
                                 "http://2130706433/appcast.xml",
                                 "http://127.1/appcast.xml",
                                 "http://[::ffff:127.0.0.1]/appcast.xml",
                                 "http://127.0.0.1.evil.example/appcast.xml",
                                 "http://localhost.evil.example/appcast.xml",
                                 "http://127.0.0.1:80@evil.example/appcast.xml",
                                 "https://user@sonvella.app/appcast.xml",
                                 "http://127.0.0.1\\@evil.example/",
                                 "ftp://127.0.0.1/appcast.xml",
                                 "file:///etc/passwd",
                                 "javascript:alert(1)",
                                 "//sonvella.app/appcast.xml",
                                 "https://",
                                 "https://:443/appcast.xml",
                                 "https://sonvella.app:0/",
                                 "https://sonvella.app:65536/",
                                 "https://sonvella.app:44x/",
                                 "https://[::1/appcast.xml",
                                 "https://sonvella.app /appcast.xml",
                                 "https://sonvella.app/\nappcast.xml",
                                 // Hosts that curl reads otherwise, or not at all.
                                 "https://127.1/appcast.xml",
                                 "https://0x7f.0.0.1/appcast.xml",
                                 "https://0177.0.0.1/appcast.xml",
                                 "https://256.0.0.1/appcast.xml",
                                 "https://1.2.3.4.5/appcast.xml",
                                 "https://sonvella.123/appcast.xml",
                                 "https://[0:0:0:0:0:0:0:1]/appcast.xml",
                                 "https://[2001:db8::1]/appcast.xml",
                                 "https://sonvella%2eapp/appcast.xml",
                                 "https://accounts.example=1&x/appcast.xml",
                                 "https://.../appcast.xml",
                                 "" })
        EXPECT_NE (feed_address_refusal (refused, loopback_feed), "") << refused;
}

// Whoever serves the feed, or any host it redirects to, may name only pages of the product's site.
TEST (UPDATE_FEED_ADDRESS, OffersOnlyPagesOfTheProductSite)
{
    const juce::String shipped ("https://sonvella.app");
    const juce::String development ("http://127.0.0.1:18788");

    struct CASE_T
    {
        const char* page;
        bool shipped, development;
    };

    for (const auto& c : { CASE_T { "https://sonvella.app/download", true, false },
                           CASE_T { "HTTPS://Sonvella.App:8443/download?v=2#notes", true, false },
                           CASE_T { "https://www.sonvella.app/download", true, false },
                           CASE_T { "https://cdn.eu.sonvella.app/notes/1.2", true, false },
                           CASE_T { "http://sonvella.app/download", false, false },
                           CASE_T { "https://sonvella.app.evil.example/download", false, false },
                           CASE_T { "https://evilsonvella.app/download", false, false },
                           CASE_T { "https://evil.example/sonvella.app/download", false, false },
                           CASE_T { "https://evil.example/?https://sonvella.app", false, false },
                           CASE_T { "https://sonvella.app@evil.example/download", false, false },
                           CASE_T { "https://.sonvella.app/download", false, false },
                           CASE_T { "https://a..sonvella.app/download", false, false },
                           CASE_T { "https://sonvella.app./download", false, false },
                           CASE_T { "https://app/download", false, false },
                           CASE_T { "https://sonvella.app/download\xc3\xa9", false, false },
                           CASE_T { "file:///usr/bin/xterm", false, false },
                           CASE_T { "javascript:alert(1)", false, false },
                           CASE_T { "", false, false },
                           // Pages on this machine only in a development build, over http or https.
                           CASE_T { "http://127.0.0.1:18788/download", false, true },
                           CASE_T { "https://127.0.0.1/download", false, true },
                           CASE_T { "http://localhost:9000/download", false, true },
                           CASE_T { "http://[::1]/download", false, true },
                           CASE_T { "http://127.0.0.2/download", false, false },
                           CASE_T { "http://0.0.0.0:18788/download", false, false } })
    {
        const auto page = juce::String::fromUTF8 (c.page);
        EXPECT_EQ (is_offered_page (page, shipped), c.shipped) << c.page;
        EXPECT_EQ (is_offered_page (page, development), c.development) << c.page;
    }
}

//==============================================================================
TEST (UPDATE_KEY, AcceptsThePemPublicKeyAndRefusesAnythingElse)
{
    const auto key = embedded_key();
    ASSERT_FALSE (key.empty());
    EXPECT_TRUE (is_pem_public_key (key.c_str()));

    // The same key with Windows line ends and blanks around it.
    const auto crlf = "\r\n  " + juce::String (key).replace ("\n", "\r\n").toStdString() + "\r\n\r\n";
    EXPECT_TRUE (is_pem_public_key (crlf.c_str()));

    const auto body = juce::String (key).fromFirstOccurrenceOf ("-----BEGIN PUBLIC KEY-----", false, false).upToFirstOccurrenceOf ("-----END PUBLIC KEY-----", false, false).toStdString();
    const auto pem = [] (const std::string& inner) { return "-----BEGIN PUBLIC KEY-----\n" + inner + "\n-----END PUBLIC KEY-----\n"; };

    const std::string refused[] = {
        "",
        "-----BEGIN PUBLIC KEY-----\n-----END PUBLIC KEY-----\n",
        "-----BEGIN PRIVATE KEY-----" + body + "-----END PRIVATE KEY-----\n",
        "-----BEGIN PUBLIC KEY-----" + body,
        key + "trailing text",
        pem ("MIIB*jCC"), // a character outside the alphabet
        pem ("MIIBIjC"), // not a multiple of four characters
        pem ("MI==IjCC"), // padding in the middle
        pem ("MIIBIj==="), // three padding characters
        pem ("QUJD"), // decodes to "ABC", not a DER sequence
        "-----BEGIN PUBLIC KEY-----\n" + body + "-----END PUBLIC KEY-----\n-----BEGIN PUBLIC KEY-----\n" + body
            + "-----END PUBLIC KEY-----\n",
    };

    for (const auto& text : refused)
        EXPECT_FALSE (is_pem_public_key (text.c_str())) << text;

    EXPECT_FALSE (is_pem_public_key (nullptr));
}

//==============================================================================
TEST (UPDATE_APPCAST, KeepsLinuxReleasesAndPicksTheNewest)
{
    const auto feed = test::appcast (
        test::appcast_item ("9.0", "windows")
        + test::appcast_item ("0.1.24")
        + test::appcast_item ("0.1.30", "linux", "https://sonvella.app/download/0.1.30")
        + test::appcast_item ("0.1.3")
        + test::appcast_item ("8.0", "macos")
        // No sparkle:os: not taken.
        + "<item><enclosure url=\"https://sonvella.app/a.tar.gz\" sparkle:version=\"7.0\"/></item>");

    const auto read = read_text (feed);
    ASSERT_EQ (read.error, "");
    ASSERT_EQ (read.items.size(), 3u);

    const auto newest = newest_item (read.items);
    ASSERT_TRUE (newest.has_value());
    EXPECT_EQ (newest->version, "0.1.30");
    EXPECT_EQ (newest->title, "Sonvella 0.1.30");
    EXPECT_EQ (newest->download_page(), "https://sonvella.app/download/0.1.30");

    EXPECT_FALSE (newest_item ({}).has_value());
}

TEST (UPDATE_APPCAST, ReadsVersionsAndLinksWhereverAppcastsPutThem)
{
    const auto feed = test::appcast (
        // The version on the item, the display version on the enclosure, no <link>.
        "<item><sparkle:version>120</sparkle:version>"
        "<sparkle:releaseNotesLink> https://sonvella.app/notes/1.2 </sparkle:releaseNotesLink>"
        "<enclosure sparkle:os=\"windows\" url=\"https://sonvella.app/w.exe\" sparkle:version=\"999\"/>"
        "<enclosure sparkle:os=\"linux\" url=\"https://sonvella.app/l.tar.gz\" sparkle:shortVersionString=\"1.2\"/></item>"
        // Only a short version, on the item.
        "<item><sparkle:shortVersionString>1.1</sparkle:shortVersionString><link>https://sonvella.app/1.1</link>"
        "<enclosure sparkle:os=\"linux\" url=\"https://sonvella.app/1.1.tar.gz\"/></item>"
        // No version anywhere: left out.
        "<item><enclosure sparkle:os=\"linux\" url=\"https://sonvella.app/x.tar.gz\"/></item>");

    const auto read = read_text (feed);
    ASSERT_EQ (read.error, "");
    ASSERT_EQ (read.items.size(), 2u);

    EXPECT_EQ (read.items[0].version, "120");
    EXPECT_EQ (read.items[0].display_version, "1.2");
    EXPECT_EQ (read.items[0].enclosure_url, "https://sonvella.app/l.tar.gz");
    EXPECT_EQ (read.items[0].download_page(), "https://sonvella.app/l.tar.gz");
    EXPECT_EQ (read.items[0].release_notes_link, "https://sonvella.app/notes/1.2");

    EXPECT_EQ (read.items[1].version, "1.1");
    EXPECT_EQ (read.items[1].display_version, "1.1");
    EXPECT_EQ (read.items[1].download_page(), "https://sonvella.app/1.1");
}

TEST (UPDATE_APPCAST, RefusesFeedsItCannotTrust)
{
    struct CASE_T
    {
        std::string feed;
        const char* error_start;
    };

    const auto big_feed = test::appcast (test::appcast_item ("0.1.23") + "<!--" + std::string (FEED_BYTE_LIMIT, 'x') + "-->");

    for (const auto& c : { CASE_T { "<rss><channel><item></channel>", "feed is not well-formed XML" },
                           CASE_T { "not xml at all", "feed is not well-formed XML" },
                           CASE_T { "<feed><entry/></feed>", "feed is not RSS (root element <feed>)" },
                           CASE_T { "<rss version=\"2.0\"/>", "feed has no <channel>" },
                           CASE_T { test::nested_appcast (FEED_NESTING_LIMIT + 1), "feed nested deeper than 64 levels" },
                           CASE_T { "<!DOCTYPE rss [<!ENTITY a \"aaaa\">]><rss><channel>&a;</channel></rss>",
                                    "feed uses markup that is not accepted" },
                           CASE_T { big_feed, "feed larger than 1048576 bytes" } })
    {
        const auto read = read_text (c.feed);
        EXPECT_TRUE (read.error.startsWith (c.error_start)) << read.error << " / " << c.feed.substr (0, 80);
        EXPECT_TRUE (read.items.empty());
    }

    // At the limits themselves the feed is read.
    EXPECT_EQ (read_text (test::nested_appcast (FEED_NESTING_LIMIT)).error, "");

    auto full_feed = test::appcast (test::appcast_item ("0.1.23"));
    full_feed += std::string (FEED_BYTE_LIMIT - full_feed.size(), ' ');
    const auto full = read_text (full_feed);
    EXPECT_EQ (full.error, "");
    EXPECT_EQ (full.items.size(), 1u);
}

// The parser counts the elements it reads itself, so no markup hides a level from the count.
TEST (UPDATE_APPCAST, DepthIsCountedByTheParserItself)
{
    const auto deep = 100;
    const auto too_deep = "feed nested deeper than 64 levels";

    struct CASE_T
    {
        std::string text;
        const char* error_start;
    };

    for (const auto& c : {
             // Look-alike closers inside attribute values, comments, CDATA and processing
             // instructions close nothing.
             CASE_T { "<rss>" + repeat ("<a b=\"/>\" c='/>'>", deep), too_deep },
             CASE_T { "<rss>" + repeat ("<a><!-- </a> -->", deep), too_deep },
             CASE_T { "<rss>" + repeat ("<a><![CDATA[</a>]]>", deep), too_deep },
             CASE_T { "<rss>" + repeat ("<a><?pi </a> ?>", deep), too_deep },
             CASE_T { "<?><!--?><rss>" + repeat ("<a>", deep), "feed is not well-formed XML" },
             // Siblings and closed elements do not add up.
             CASE_T { test::appcast (repeat ("<item><enclosure url=\"x\" sparkle:os='linux' /></item>", 1000)), "" },
             CASE_T { "<rss><channel/>" + repeat ("<a></a>", 1000) + "</rss>", "" },
             // Whatever its declaration says, the feed is read as UTF-8 and must be UTF-8.
             CASE_T { "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><rss><channel><title>\xc3\xa9</title></channel></rss>", "" },
             CASE_T { "<rss><channel><title>\xe9</title></channel></rss>", "feed is not UTF-8 text" },
             CASE_T { std::string ("<rss><channel>\0</channel></rss>", 31), "feed is not UTF-8 text" },
             // No entity can be declared, so none expands beyond what it takes to write.
             CASE_T { "<!DOCTYPE rss><rss><channel/></rss>", "feed uses markup that is not accepted" },
             CASE_T { "<rss><channel>&undefined;</channel></rss>", "feed is not well-formed XML: undefined entity" } })
    {
        const auto read = read_text (c.text);
        EXPECT_TRUE (c.error_start[0] == 0 ? read.error.isEmpty() : read.error.startsWith (c.error_start))
            << read.error << " / " << c.text.substr (0, 120);
    }
}

TEST (UPDATE_APPCAST, ReadingStopsWhenAskedBetweenPiecesOfTheFeed)
{
    auto feed = test::appcast (test::appcast_item ("0.1.23"));
    feed += std::string (FEED_BYTE_LIMIT - feed.size(), ' ');

    int asked = 0;
    const auto stopped = read_appcast (feed.data(), feed.size(), [&asked] { return ++asked == 3; });
    EXPECT_EQ (stopped.error, "check stopped");
    EXPECT_TRUE (stopped.items.empty());
    EXPECT_EQ (asked, 3);

    // Asked once for every piece of a feed that is read to its end.
    asked = 0;
    EXPECT_EQ (read_appcast (feed.data(), feed.size(), [&asked] { ++asked; return false; }).items.size(), 1u);
    EXPECT_EQ (asked, 16);
}

TEST (UPDATE_APPCAST, LeavesOutReleasesWithVersionsLongerThan64Characters)
{
    const std::string longest (64, '9');
    const auto feed = test::appcast (test::appcast_item (longest)
                                     + test::appcast_item (longest + "1")
                                     + test::appcast_item (std::string (100000, '.'))
                                     // The shown version counts too.
                                     + "<item><enclosure sparkle:os=\"linux\" sparkle:version=\"2\" sparkle:shortVersionString=\""
                                     + std::string (65, 'b') + "\"/></item>"
                                     + test::appcast_item ("0.1.23"));

    const auto read = read_text (feed);
    ASSERT_EQ (read.error, "");
    ASSERT_EQ (read.items.size(), 2u);
    EXPECT_EQ (read.items[0].version, juce::String (longest));
    EXPECT_EQ (read.items[1].version, "0.1.23");

    EXPECT_EQ (read.skipped.count, 3);
    ASSERT_EQ (read.skipped.reasons.size(), 3);
    EXPECT_EQ (read.skipped.reasons[0], "its version is longer than 64 characters: \"" + juce::String (longest) + juce::String::fromUTF8 ("\xe2\x80\xa6\""));
    EXPECT_LE (read.skipped.reasons[1].length(), 120);
}

TEST (UPDATE_CHECK, ReleasesWithPagesElsewhereAreLeftOutAsIfAbsent)
{
    const juce::String site ("https://sonvella.app");
    const auto item = [] (const std::string& version, const std::string& link, const std::string& notes = {}) {
        return "<item><link>" + link + "</link>" + (notes.empty() ? "" : "<sparkle:releaseNotesLink>" + notes + "</sparkle:releaseNotesLink>")
            + "<enclosure sparkle:os=\"linux\" sparkle:version=\"" + version + "\"/></item>";
    };

    const auto appcast = read_text (test::appcast (item ("9.0", "https://evil.example/download")
                                                   + item ("8.0", "https://sonvella.app/download", "https://sonvella.app.evil.example/notes")
                                                   + item ("7.0", "http://sonvella.app/download")
                                                   + item ("0.2.0", "https://www.sonvella.app/download", "https://sonvella.app/notes")
                                                   + item ("0.1.9", "https://sonvella.app/download")));
    ASSERT_EQ (appcast.items.size(), 5u);

    const auto outcome = judge_appcast (appcast, "0.1.22", site);
    EXPECT_EQ (outcome.kind, CHECK_FOUND_UPDATE);
    ASSERT_TRUE (outcome.newest.has_value());
    EXPECT_EQ (outcome.newest->version, "0.2.0");
    EXPECT_EQ (outcome.skipped.count, 3);
    EXPECT_EQ (outcome.skipped.reasons,
               juce::StringArray ({ "release 9.0: its download page \"https://evil.example/download\" is not a page of https://sonvella.app",
                                    "release 8.0: its release notes page \"https://sonvella.app.evil.example/notes\" is not a page of https://sonvella.app",
                                    "release 7.0: its download page \"http://sonvella.app/download\" is not a page of https://sonvella.app" }));

    // Only pages elsewhere: nothing is offered, as for a feed without releases.
    const auto elsewhere = judge_appcast (read_text (test::appcast (item ("9.0", "https://evil.example/download"))), "0.1.22", site);
    EXPECT_EQ (elsewhere.kind, CHECK_UP_TO_DATE);
    EXPECT_EQ (elsewhere.detail, "the feed has no release for linux");
    EXPECT_FALSE (elsewhere.newest.has_value());

    // A check stopped while its releases are judged ends there.
    int asked = 0;
    const auto stopped = judge_appcast (appcast, "0.1.22", site, [&asked] { return ++asked == 4; });
    EXPECT_EQ (stopped.kind, CHECK_FAILED);
    EXPECT_EQ (stopped.detail, "check stopped");
    EXPECT_EQ (asked, 4);
}

//==============================================================================
// The library as the program drives it, against an appcast on a loopback server.
class UPDATE_LIBRARY : public ::testing::Test
{
protected:
    void SetUp() override
    {
        found_calls = 0;
        not_found_calls = 0;
        error_calls = 0;
    }

    // Stops a check still running, so none outlives the test.
    void TearDown() override
    {
        win_sparkle_cleanup();
    }

    // Sets the library up for `url`, with the running version "0.1.22", and starts it.
    static void start_library (const std::string& url)
    {
        win_sparkle_set_appcast_url (url.c_str());
        win_sparkle_set_app_details (L"Sonvella", L"Sonvella", L"0.1.22");
        win_sparkle_set_did_find_update_callback (count_found);
        win_sparkle_set_did_not_find_update_callback (count_not_found);
        win_sparkle_set_error_callback (count_error);
        win_sparkle_init();
    }

    // Starts a check and waits for it to end; its outcome.
    static CHECK_OUTCOME_T check_once()
    {
        const auto before = update_library_state().finished_checks;
        win_sparkle_check_update_with_ui();
        EXPECT_TRUE (test::run_until ([before] { return update_library_state().finished_checks > before; }, 30000));
        return update_library_state().last_outcome;
    }
};

TEST_F (UPDATE_LIBRARY, EachFeedEndsInExactlyOneMatchingCallback)
{
    test::FEED_SERVER_T feed;
    start_library (feed.url());

    auto padded = test::appcast (test::appcast_item ("0.1.23"));
    padded += std::string (FEED_BYTE_LIMIT - padded.size(), '\n');

    struct CASE_T
    {
        const char* name;
        int status;
        std::string body;
        CHECK_OUTCOME_E kind;
        const char* detail_start;
    };

    for (const auto& c : { CASE_T { "newer", 200, test::appcast (test::appcast_item ("0.1.21") + test::appcast_item ("0.1.23")),
                                    CHECK_FOUND_UPDATE, "0.1.23 is newer than 0.1.22" },
                           CASE_T { "newer, exactly the largest body", 200, padded, CHECK_FOUND_UPDATE, "0.1.23 is newer" },
                           CASE_T { "same", 200, test::appcast (test::appcast_item ("0.1.22")),
                                    CHECK_UP_TO_DATE, "the newest release, 0.1.22, is not newer" },
                           CASE_T { "older", 200, test::appcast (test::appcast_item ("0.1.9")),
                                    CHECK_UP_TO_DATE, "the newest release, 0.1.9, is not newer" },
                           CASE_T { "no Linux item", 200,
                                    test::appcast (test::appcast_item ("0.2.0", "windows") + test::appcast_item ("0.2.0", "macos")),
                                    CHECK_UP_TO_DATE, "the feed has no release for linux" },
                           CASE_T { "malformed", 200, "<rss><channel><item>", CHECK_FAILED, "feed is not well-formed XML" },
                           CASE_T { "too deep", 200, test::nested_appcast (10000), CHECK_FAILED, "feed nested deeper than 64" },
                           CASE_T { "too big", 200, padded + " ", CHECK_FAILED, "feed larger than 1048576 bytes" },
                           CASE_T { "server error", 500, "oops", CHECK_FAILED, "HTTP 500" } })
    {
        SCOPED_TRACE (c.name);
        feed.serve (c.status, c.body);
        const auto before = callback_counts();

        const auto outcome = check_once();
        EXPECT_EQ (outcome.kind, c.kind);
        EXPECT_TRUE (outcome.detail.startsWith (c.detail_start)) << outcome.detail;

        const auto after = callback_counts();
        EXPECT_EQ (after, (CALLBACK_COUNTS_T { before.found + (c.kind == CHECK_FOUND_UPDATE ? 1 : 0), before.not_found + (c.kind == CHECK_UP_TO_DATE ? 1 : 0), before.error + (c.kind == CHECK_FAILED ? 1 : 0) }));
    }

    // Every check fetched the appcast once, with a plain GET.
    const auto requests = feed.server.requests();
    ASSERT_EQ (requests.size(), 9u);

    for (const auto& request : requests)
    {
        EXPECT_EQ (request.method, "GET");
        EXPECT_EQ (request.target, "/appcast.xml");
    }
}

TEST_F (UPDATE_LIBRARY, UnreachableServerIsAnError)
{
    start_library ("http://127.0.0.1:" + std::to_string (test::LOOPBACK_SERVER_T::closed_port()) + "/appcast.xml");

    const auto outcome = check_once();
    EXPECT_EQ (outcome.kind, CHECK_FAILED);
    EXPECT_TRUE (outcome.detail.startsWith ("could not reach")) << outcome.detail;
    EXPECT_EQ (callback_counts(), (CALLBACK_COUNTS_T { 0, 0, 1 }));
}

// Each of these addresses would reach the loopback server if it were contacted.
TEST_F (UPDATE_LIBRARY, RefusedAddressesFailWithoutAnyConnection)
{
    test::FEED_SERVER_T feed;
    feed.serve (200, test::appcast (test::appcast_item ("0.1.23")));
    const auto port = std::to_string (feed.server.port());

    start_library (feed.url());

    for (const auto& address : { "http://0.0.0.0:" + port + "/appcast.xml",
                                 "http://2130706433:" + port + "/appcast.xml",
                                 "http://[::ffff:127.0.0.1]:" + port + "/appcast.xml",
                                 "ftp://127.0.0.1:" + port + "/appcast.xml",
                                 std::string ("file:///etc/hostname") })
    {
        SCOPED_TRACE (address);
        win_sparkle_set_appcast_url (address.c_str());

        const auto outcome = check_once();
        EXPECT_EQ (outcome.kind, CHECK_FAILED);
        EXPECT_NE (outcome.detail, "");
        EXPECT_TRUE (feed.server.requests().empty());
    }

    EXPECT_EQ (callback_counts(), (CALLBACK_COUNTS_T { 0, 0, 5 }));
}

TEST_F (UPDATE_LIBRARY, FollowsRedirectsOnlyToAllowedAddresses)
{
    // The server's reply has no header of its own for this, so Location rides in after Content-Type.
    std::mutex lock;
    std::string location = "/appcast.xml";
    test::LOOPBACK_SERVER_T server ([&] (const test::RECEIVED_REQUEST_T& request) {
        const std::lock_guard<std::mutex> hold (lock);

        if (request.path == "/appcast.xml")
            return test::REPLY_T { 200, "application/rss+xml", test::appcast (test::appcast_item ("0.1.23")) };

        return test::REPLY_T { 302, "text/plain\r\nLocation: " + location, "" };
    });
    start_library ((server.base_url() + "/old").toStdString());

    EXPECT_EQ (check_once().kind, CHECK_FOUND_UPDATE);
    ASSERT_EQ (server.requests().size(), 2u);
    EXPECT_EQ (server.requests()[1].target, "/appcast.xml");

    // A redirect to plain http elsewhere is refused before it is followed (it would reach this server).
    {
        const std::lock_guard<std::mutex> hold (lock);
        location = "http://0.0.0.0:" + std::to_string (server.port()) + "/appcast.xml";
    }

    const auto refused = check_once();
    EXPECT_EQ (refused.kind, CHECK_FAILED);
    EXPECT_TRUE (refused.detail.startsWith ("plain http is only allowed to this machine")) << refused.detail;
    EXPECT_EQ (server.requests().size(), 3u);
}

TEST_F (UPDATE_LIBRARY, WithoutInitACheckDoesNothing)
{
    test::FEED_SERVER_T feed;
    win_sparkle_set_appcast_url (feed.url().c_str());
    win_sparkle_set_did_find_update_callback (count_found);
    win_sparkle_check_update_with_ui();

    const auto state = update_library_state();
    EXPECT_EQ (state.call_count ("win_sparkle_check_update_with_ui"), 1);
    EXPECT_FALSE (state.checking);
    test::drain_messages();
    EXPECT_EQ (update_library_state().finished_checks, 0);
    EXPECT_TRUE (feed.server.requests().empty());
    EXPECT_TRUE (update_windows().empty());

    // After cleanup the library is back to not initialised.
    win_sparkle_init();
    win_sparkle_cleanup();
    win_sparkle_cleanup();
    EXPECT_FALSE (update_library_state().initialised);
    win_sparkle_check_update_with_ui();
    EXPECT_FALSE (update_library_state().checking);
}

// A check that is waiting for a slow server: a second check is dropped, cleanup ends the first.
TEST_F (UPDATE_LIBRARY, OneCheckAtATimeAndCleanupStopsIt)
{
    std::mutex lock;
    std::condition_variable released;
    bool release = false;
    test::LOOPBACK_SERVER_T slow ([&] (const test::RECEIVED_REQUEST_T&) {
        std::unique_lock<std::mutex> hold (lock);
        released.wait_for (hold, std::chrono::seconds (30), [&] { return release; });
        return test::REPLY_T { 200, "application/rss+xml", test::appcast (test::appcast_item ("0.1.23")) };
    });

    start_library ((slow.base_url() + "/appcast.xml").toStdString());
    win_sparkle_check_update_with_ui();
    ASSERT_TRUE (slow.wait_for_requests (1));
    EXPECT_TRUE (update_library_state().checking);

    win_sparkle_check_update_with_ui();
    EXPECT_EQ (update_library_state().call_count ("win_sparkle_check_update_with_ui"), 2);

    const auto started = juce::Time::getMillisecondCounter();
    win_sparkle_cleanup();
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 10000u);

    const auto state = update_library_state();
    EXPECT_FALSE (state.checking);
    EXPECT_FALSE (state.initialised);
    EXPECT_EQ (state.finished_checks, 0);
    EXPECT_EQ (callback_counts(), (CALLBACK_COUNTS_T { 0, 0, 0 }));
    EXPECT_EQ (slow.requests().size(), 1u);

    {
        const std::lock_guard<std::mutex> hold (lock);
        release = true;
    }

    released.notify_all();
    test::drain_messages();
    EXPECT_TRUE (update_windows().empty());
}

// A feed that never ends: the server sends a little of it at a time for as long as the client reads.
class TRICKLE_SERVER_T final : private juce::Thread
{
public:
    TRICKLE_SERVER_T()
        : juce::Thread ("trickled feed")
    {
        listener.createListener (0, "127.0.0.1");
        startThread();
    }

    ~TRICKLE_SERVER_T() override
    {
        signalThreadShouldExit();
        listener.close();
        stopThread (10000);
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string (listener.getBoundPort()) + "/appcast.xml"; }

    std::atomic<int> pieces_sent { 0 };

private:
    void run() override
    {
        const std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());

        if (client == nullptr)
            return;

        char head[4096];
        client->read (head, sizeof (head), false);

        const std::string start = "HTTP/1.1 200 OK\r\nContent-Type: application/rss+xml\r\nConnection: close\r\n\r\n<rss><channel>";

        if (client->write (start.data(), (int) start.size()) < 0)
            return;

        const std::string piece = "<!-- more to come -->";

        while (! threadShouldExit() && client->write (piece.data(), (int) piece.size()) == (int) piece.size())
        {
            ++pieces_sent;
            wait (50);
        }
    }

    juce::StreamingSocket listener;
};

TEST_F (UPDATE_LIBRARY, CleanupStopsACheckInTheMiddleOfADownload)
{
    TRICKLE_SERVER_T server;
    start_library (server.url());
    win_sparkle_check_update_with_ui();
    ASSERT_TRUE (test::run_until ([&server] { return server.pieces_sent.load() >= 3; }));
    EXPECT_TRUE (update_library_state().checking);

    const auto started = juce::Time::getMillisecondCounter();
    win_sparkle_cleanup();
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 10000u);

    const auto state = update_library_state();
    EXPECT_FALSE (state.checking);
    EXPECT_EQ (state.finished_checks, 0);
    EXPECT_EQ (callback_counts(), (CALLBACK_COUNTS_T { 0, 0, 0 }));
}

TEST_F (UPDATE_LIBRARY, KeepsOnlyAPemPublicKey)
{
    const auto key = embedded_key();
    EXPECT_EQ (win_sparkle_set_dsa_pub_pem (key.c_str()), 1);
    EXPECT_EQ (update_library_state().dsa_pub_pem, key);

    EXPECT_EQ (win_sparkle_set_dsa_pub_pem ("-----BEGIN PUBLIC KEY-----\nnot base64!\n-----END PUBLIC KEY-----"), 0);
    EXPECT_EQ (update_library_state().dsa_pub_pem, "");

    EXPECT_EQ (win_sparkle_set_dsa_pub_pem (nullptr), 0);
    EXPECT_EQ (update_library_state().call_count ("win_sparkle_set_dsa_pub_pem"), 3);
}

//==============================================================================
class UPDATE_WINDOW : public UPDATE_LIBRARY
{
};

TEST_F (UPDATE_WINDOW, ShowsTheNewerVersionUntilCleanup)
{
    test::FEED_SERVER_T feed;
    feed.serve (200, test::appcast (test::appcast_item ("0.1.23", "linux", test::site_page ("/download/0.1.23"))));
    start_library (feed.url());

    ASSERT_EQ (check_once().kind, CHECK_FOUND_UPDATE);
    ASSERT_TRUE (test::run_until ([] { return update_windows().size() == 1 && update_windows()[0]->isVisible(); }));

    auto* window = update_windows()[0];
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_EQ (label_texts (*window), juce::StringArray ({ "A new version of Sonvella is available!", "Sonvella 0.1.23 is now available. You have 0.1.22." }));

    auto* download = find_button (*window, "Open Download Page");
    ASSERT_NE (download, nullptr);
    EXPECT_TRUE (download->isVisible());
    EXPECT_TRUE (download->isEnabled());
    // The item has no release notes.
    auto* notes = find_button (*window, "Release Notes");
    ASSERT_NE (notes, nullptr);
    EXPECT_FALSE (notes->isVisible());

    // The button hands the page to the browser.
    test::FAKE_BROWSER_T browser;
    download->triggerClick();
    ASSERT_TRUE (browser.wait_for_opened (1));
    EXPECT_EQ (browser.opened(), juce::StringArray (test::site_page ("/download/0.1.23")));

    juce::Component::SafePointer<juce::Component> watched (window);
    win_sparkle_cleanup();
    test::drain_messages();
    EXPECT_EQ (watched.getComponent(), nullptr);
    EXPECT_TRUE (update_windows().empty());
}

TEST_F (UPDATE_WINDOW, OneWindowShowsEachLaterResult)
{
    test::FEED_SERVER_T feed;
    start_library (feed.url());

    struct CASE_T
    {
        const char* name;
        int status;
        std::string body;
        juce::StringArray texts;
        bool download_shown, download_enabled;
    };

    for (const auto& c : { CASE_T { "up to date", 200, test::appcast (test::appcast_item ("0.1.22")), { "You're up to date!", "Sonvella 0.1.22 is currently the newest version available." }, false, false },
                           CASE_T { "error", 404, "", { "Update Error", "Could not check for updates.\nHTTP 404" }, false, false },
                           // A release whose page is elsewhere is not offered at all.
                           CASE_T { "newer, page elsewhere", 200, test::appcast (test::appcast_item ("0.2.0", "linux", "https://evil.example/download")), { "You're up to date!", "Sonvella 0.1.22 is currently the newest version available." }, false, false },
                           // One without a page is shown, with nothing to open.
                           CASE_T { "newer, no page", 200, test::appcast ("<item><enclosure sparkle:os=\"linux\" sparkle:version=\"0.2.0\"/></item>"), { "A new version of Sonvella is available!", "Sonvella 0.2.0 is now available. You have 0.1.22." }, true, false } })
    {
        SCOPED_TRACE (c.name);
        feed.serve (c.status, c.body);
        check_once();

        ASSERT_TRUE (test::run_until ([&c] {
            const auto windows = update_windows();
            return windows.size() == 1 && label_texts (*windows[0]) == c.texts;
        }))
            << (update_windows().empty() ? juce::String ("no window") : label_texts (*update_windows()[0]).joinIntoString (" | "));

        auto* download = find_button (*update_windows()[0], "Open Download Page");
        ASSERT_NE (download, nullptr);
        EXPECT_EQ (download->isVisible(), c.download_shown);
        EXPECT_EQ (download->isEnabled(), c.download_enabled);
        EXPECT_NE (find_button (*update_windows()[0], "Close"), nullptr);
    }
}
//==============================================================================
// Feeds shaped to keep a check busy, each served in turn to one library whose fetch deadline is
// 2 s: every check ends, within its deadline for the trickled one, and the next check is taken.
TEST (UPDATE_HOSTILE_FEEDS, EachCheckEndsAndTheNextIsTaken)
{
    std::mutex lock;
    test::REPLY_T reply;
    test::LOOPBACK_SERVER_T server ([&] (const test::RECEIVED_REQUEST_T&) {
        const std::lock_guard<std::mutex> hold (lock);
        return reply;
    });

    APPCAST_LIMITS_T limits;
    limits.deadline_ms = 2000;
    UPDATE_LIBRARY_T library (limits);
    library.change ([&] (UPDATE_LIBRARY_STATE_T& state) {
        state.appcast_url = (server.base_url() + "/appcast.xml").toStdString();
        state.app_name = L"Sonvella";
        state.app_version = L"0.1.22";
        state.initialised = true;
    });

    const auto feed = [] (const std::string& body) { return test::REPLY_T { 200, "application/rss+xml", body }; };
    // 20 bytes every 100 ms: 200 bytes a second, fast enough for the network layer's own stall rule.
    const auto trickle = test::REPLY_T { 200, "", "", {}, test::repeated_parts (test::unbounded_head (200) + "<rss><channel>", "<!-- more to come -->", 100) };

    // Each hop well within the deadline, five of them (as many as are followed) well beyond it.
    const auto slow_redirect = test::REPLY_T { 200, "", "", {}, [sent = false]() mutable -> std::string {
                                                  if (std::exchange (sent, true))
                                                      return {};

                                                  std::this_thread::sleep_for (std::chrono::milliseconds (800));
                                                  return "HTTP/1.1 302 Found\r\nLocation: /appcast.xml\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                                              } };

    struct CASE_T
    {
        const char* name;
        test::REPLY_T reply;
        CHECK_OUTCOME_E kind;
        const char* detail_start;
        int skipped;
    };

    const CASE_T cases[] = {
        { "500,000 dots and 8,500 older releases", feed (test::dotted_version_feed()), CHECK_UP_TO_DATE,
          "the newest release, a, is not newer than 0.1.22", 1 },
        { "a title of line breaks just under 1 MiB", feed (test::long_title_feed ('\n')), CHECK_FOUND_UPDATE, "0.1.23 is newer", 0 },
        { "a 1 MiB title", feed (test::long_title_feed ('x')), CHECK_FOUND_UPDATE, "0.1.23 is newer", 0 },
        { "a root element with a 1 MiB name", feed ("<" + std::string (1000000, 'r') + "/>"), CHECK_FAILED, "feed is not RSS (root element <rrr", 0 },
        { "200 bytes a second", trickle, CHECK_FAILED, "the feed did not arrive whole within 2000 ms", 0 },
        { "redirects 800 ms apart", slow_redirect, CHECK_FAILED, "the feed did not arrive whole within 2000 ms", 0 },
        { "a newer release whose page is elsewhere", feed (test::appcast (test::appcast_item ("0.2.0", "linux", "https://evil.example/"))),
          CHECK_UP_TO_DATE, "the feed has no release for linux", 1 },
        { "20 such releases", feed (test::appcast (repeat (test::appcast_item ("0.2.0", "linux", "https://evil.example/"), 20))),
          CHECK_UP_TO_DATE, "the feed has no release for linux", 20 },
        { "a plain feed afterwards", feed (test::appcast (test::appcast_item ("0.1.23"))), CHECK_FOUND_UPDATE, "0.1.23 is newer", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        {
            const std::lock_guard<std::mutex> hold (lock);
            reply = c.reply;
        }

        const test::LOG_CAPTURE_T log;
        const auto before = library.snapshot().finished_checks;
        library.check();
        ASSERT_TRUE (library.snapshot().checking);
        ASSERT_TRUE (test::run_until ([&] { return library.snapshot().finished_checks > before; }, 20000));

        const auto outcome = library.snapshot().last_outcome;
        EXPECT_EQ (outcome.kind, c.kind);
        EXPECT_TRUE (outcome.detail.startsWith (c.detail_start)) << outcome.detail.substring (0, 200);
        EXPECT_LE (outcome.detail.length(), 300);
        EXPECT_EQ (outcome.skipped.count, c.skipped);

        // One line for each release left out, up to ten and then one for the rest.
        auto expected_skips = juce::StringArray();

        for (int i = 0; i < std::min (c.skipped, 10); ++i)
            expected_skips.add ("[updates] release skipped: " + outcome.skipped.reasons[i]);

        EXPECT_EQ (log.lines_starting_with ("[updates] release skipped: "), expected_skips);
        EXPECT_EQ (log.count_starting_with ("[updates] 10 more releases skipped"), c.skipped == 20 ? 1 : 0);

        // The window shows the outcome, every text cut to what it can show.
        ASSERT_TRUE (test::run_until ([] { return update_windows().size() == 1 && update_windows()[0]->isVisible(); }));
        const auto texts = label_texts (*update_windows()[0]);
        ASSERT_EQ (texts.size(), 2);
        EXPECT_LE (texts[1].length(), 400) << texts[1].substring (0, 200);
    }
}
} // namespace sonvella
