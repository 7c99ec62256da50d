/*
 * Tests the updater against the update library's recorded state, read through
 * update_library_state(), which lists each call made and the values the library kept. Creating the
 * updater must configure the library in a fixed call order: the embedded public key, the feed
 * address, the application details and seven callbacks, then init. Destroying the updater must
 * clean up. Checks run against a local feed server, and each outcome must produce exactly one
 * callback log line. The callbacks are also called directly: each writes one fixed line, and the
 * shutdown request logs at once but only posts the quit to the message thread.
 */
#include "base/app_constants.h"
#include "base/named_resource.h"
#include "platform/updates/linux/update_library/update_library_state.h"
#include "platform/updates/updater_callbacks.h"
#include "platform/updates/updater_win.h"
#include "update_library_api.h"

#include "platform/fixtures/appcast_feed.h"
#include "support/log_capture.h"
#include "support/message_loop.h"
#include "support/test_application.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <thread>

namespace sonvella
{
namespace
{
// An application object that notes where the quit request arrived instead of quitting.
class QUIT_WATCHING_APPLICATION_T : public test::TEST_APPLICATION_T
{
public:
    // Runs wherever the quit is dispatched; the test reads both fields afterwards to prove how
    // many requests arrived and on which thread.
    void systemRequestedQuit() override
    {
        ++quit_requests;
        on_message_thread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    }

    int quit_requests = 0;
    bool on_message_thread = false;
};

// Built with fromUTF8 so the dash's three bytes become one character, which the index check in the
// shutdown test relies on.
const auto SHUTDOWN_LINE = juce::String::fromUTF8 ("[winsparkle] callback: shutdown requested \xe2\x80\x94 quitting JUCEApplication");
} // namespace

class UPDATER_WIN : public ::testing::Test
{
protected:
    // Stops a check still running, so none outlives the test.
    void TearDown() override { win_sparkle_cleanup(); }
};

TEST_F (UPDATER_WIN, SetsTheLibraryUpInOrderAndCleansItUp)
{
    test::LOG_CAPTURE_T log;
    // The factory must yield the updater type on this platform too, already initialised.
    auto updater = create_updater();
    ASSERT_NE (dynamic_cast<UPDATER_WIN_T*> (updater.get()), nullptr);
    EXPECT_TRUE (updater->is_initialised());

    auto state = update_library_state();
    // Order matters: every setter and all seven callback registrations come before
    // win_sparkle_init, the eleventh and last call.
    EXPECT_EQ (state.calls, (std::vector<std::string> { "win_sparkle_set_dsa_pub_pem", "win_sparkle_set_appcast_url", "win_sparkle_set_app_details", "win_sparkle_set_did_find_update_callback", "win_sparkle_set_did_not_find_update_callback", "win_sparkle_set_error_callback", "win_sparkle_set_update_skipped_callback", "win_sparkle_set_update_cancelled_callback", "win_sparkle_set_can_shutdown_callback", "win_sparkle_set_shutdown_request_callback", "win_sparkle_init" }));

    // The library kept copies of the constructor's temporaries: the whole embedded key, accepted.
    int key_size = 0;
    // The expected bytes come from the same named resource the updater embeds, taken with their
    // explicit size rather than up to a terminator.
    const auto* key_data = get_named_resource ("DSAPub_pem", key_size);
    ASSERT_NE (key_data, nullptr);
    EXPECT_EQ (state.dsa_pub_pem, std::string (key_data, (size_t) key_size));
    EXPECT_EQ (state.dsa_pub_pem.size(), (size_t) key_size);

    EXPECT_EQ (state.appcast_url, std::string (WEBSITE_URL) + "/appcast.xml");
    EXPECT_EQ (state.company_name, L"Sonvella");
    EXPECT_EQ (state.app_name, L"Sonvella");
    EXPECT_EQ (state.app_version, L"0.1.22");
    EXPECT_TRUE (state.initialised);

    // Pointer equality shows the library holds the updater's own free functions, which the
    // callback tests below call directly.
    EXPECT_EQ (state.did_find_update, &updater_did_find_update);
    EXPECT_EQ (state.did_not_find_update, &updater_did_not_find_update);
    EXPECT_EQ (state.error, &updater_error);
    EXPECT_EQ (state.update_skipped, &updater_update_skipped);
    EXPECT_EQ (state.update_cancelled, &updater_update_cancelled);
    EXPECT_EQ (state.can_shutdown, &updater_can_shutdown);
    EXPECT_EQ (state.shutdown_request, &updater_shutdown_request);

    EXPECT_EQ (log.lines_starting_with ("[winsparkle] "),
               juce::StringArray ("[winsparkle] initialised + DSA pub key set + callbacks wired, appcast: "
                                  + juce::String (WEBSITE_URL) + "/appcast.xml current_version=0.1.22"));

    // Destroying the updater is what triggers the cleanup call.
    updater.reset();
    state = update_library_state();
    // Eleven setup calls plus one cleanup from the destructor make 12.
    EXPECT_EQ (state.calls.size(), 12u);
    EXPECT_EQ (state.calls.back(), "win_sparkle_cleanup");
    EXPECT_FALSE (state.initialised);
}

// The updater's checks go to the library, whose results come back through the updater's callbacks.
TEST_F (UPDATER_WIN, ChecksReportThroughTheCallbackLines)
{
    test::FEED_SERVER_T feed;
    // Constructed directly, so its setup runs first and the next line overrides the appcast
    // address it set.
    UPDATER_WIN_T updater;
    // Loopback instead of the website: tests never leave this machine.
    win_sparkle_set_appcast_url (feed.url().c_str());

    struct CASE_T
    {
        const char* name;
        int status;
        std::string body;
        const char* line;
    };

    // The three feeds offer a version newer than the app's 0.1.22, the same version, and
    // unparsable XML; each must end in a different callback.
    for (const auto& c : { CASE_T { "newer", 200, test::appcast (test::appcast_item ("0.1.23")),
                                    "[winsparkle] callback: DID find an update in appcast" },
                           CASE_T { "same", 200, test::appcast (test::appcast_item ("0.1.22")),
                                    "[winsparkle] callback: did NOT find a newer version" },
                           CASE_T { "broken", 200, "<rss>", "[winsparkle] callback: ERROR" } })
    {
        SCOPED_TRACE (c.name);
        feed.serve (c.status, c.body);
        test::LOG_CAPTURE_T log;
        // Counting from the current total keeps each case independent of checks finished by
        // earlier ones.
        const auto before = update_library_state().finished_checks;

        updater.check_for_updates_with_ui();
        // The check finishes later, so this waits, with a limit of 30000, for the finished count
        // to rise before reading the log.
        ASSERT_TRUE (test::run_until ([before] { return update_library_state().finished_checks > before; }, 30000));

        const auto lines = log.lines_starting_with ("[winsparkle] callback: ");
        // Exactly one callback line per check; the joined lines are printed if not.
        ASSERT_EQ (lines.size(), 1) << lines.joinIntoString ("\n");
        EXPECT_TRUE (lines[0].startsWith (c.line)) << lines[0];
    }

    // One UI check per case, three in all.
    EXPECT_EQ (update_library_state().call_count ("win_sparkle_check_update_with_ui"), 3);
}

TEST (UPDATER_CALLBACKS, EachWritesItsOwnLine)
{
    struct CASE_T
    {
        void (*callback)();
        const char* line;
    };

    for (const auto& c : { CASE_T { updater_did_find_update, "[winsparkle] callback: DID find an update in appcast" },
                           CASE_T { updater_did_not_find_update,
                                    "[winsparkle] callback: did NOT find a newer version (current already latest, "
                                    "DSA verify failed, or sparkle:os filter rejected all items)" },
                           CASE_T { updater_error, "[winsparkle] callback: ERROR (network, parse, or signature failure)" },
                           CASE_T { updater_update_skipped, "[winsparkle] callback: user previously clicked Skip This Version" },
                           CASE_T { updater_update_cancelled, "[winsparkle] callback: user cancelled the update" } })
    {
        // A fresh capture per callback, so its line must be the only one logged.
        test::LOG_CAPTURE_T log;
        c.callback();
        EXPECT_EQ (log.lines(), juce::StringArray (c.line));
    }

    test::LOG_CAPTURE_T log;
    // can_shutdown answers 1 and logs that answer.
    EXPECT_EQ (updater_can_shutdown(), 1);
    EXPECT_EQ (log.lines(), juce::StringArray ("[winsparkle] callback: can_shutdown? -> yes"));
}

TEST (UPDATER_CALLBACKS, ShutdownRequestQuitsOnTheMessageThreadOnly)
{
    // The line carries an em dash (U+2014), written as UTF-8.
    ASSERT_EQ (SHUTDOWN_LINE.indexOfChar (0x2014), 42);

    {
        // While this object lives it is the application instance the shutdown callback posts its
        // quit to; it is gone at the block's end, which the second half relies on.
        QUIT_WATCHING_APPLICATION_T application;
        test::LOG_CAPTURE_T log;

        // Called from a second thread and joined, so the log line is already written while the
        // quit is only queued.
        std::thread ([] { updater_shutdown_request(); }).join();
        EXPECT_EQ (log.lines(), juce::StringArray (SHUTDOWN_LINE));
        // Posted, not called: this thread is the message thread and has not dispatched since.
        EXPECT_EQ (application.quit_requests, 0);

        // Dispatching messages delivers the queued quit on this thread, the message thread.
        ASSERT_TRUE (test::run_until ([&application] { return application.quit_requests > 0; }));
        EXPECT_TRUE (application.on_message_thread);
        // After everything pending is drained, the count is still 1: one request posts one quit.
        test::drain_messages();
        EXPECT_EQ (application.quit_requests, 1);
    }

    // Without an application object the posted call does nothing.
    ASSERT_EQ (juce::JUCEApplicationBase::getInstance(), nullptr);
    test::LOG_CAPTURE_T log;
    // Called on the message thread this time, and it still posts rather than quitting directly.
    updater_shutdown_request();
    test::drain_messages();
    // The log line is written whether or not an application exists.
    EXPECT_EQ (log.lines(), juce::StringArray (SHUTDOWN_LINE));
}
} // namespace sonvella
