/*
 * Tests the Google sign-in as the program runs it: a button press asks the server for the Google
 * page's address, opens it in the browser and polls until a reply ends the sign-in, while a deep
 * link can finish the same sign-in by exchanging its code. The GOOGLE_SIGNIN fixture scripts the
 * server's replies by path, filters what the server received, and waits on the shared
 * `google_signin_in_flight` flag. Each test sets its replies before pressing the button, then
 * waits on log lines, the flag or the view state. The states file is shared between tests through
 * `remember_google_signin_state` and `take_google_signin_state`, so each deep-link row first notes
 * the state it will use.
 */
#include "flow/signin/google_signin.h"

#include "base/app_constants.h"
#include "base/files/process_lock.h"
#include "base/log/file_log.h"
#include "base/text/deep_link.h"
#include "flow/signin/google_signin_states.h"
#include "flow/signin/session_follow.h"
#include "flow/signin/signin_fixture.h"
#include "support/fake_browser.h"
#include "support/no_new_threads.h"
#include "support/sanitizers.h"
#include "support/stored_elsewhere.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace sonvella
{
namespace
{
// Each test starts on the email sign-in view; `polls` counts poll requests for the whole test, and
// `browser` records which addresses the program asked to open.
class GOOGLE_SIGNIN : public test::SIGNIN_FIXTURE_T
{
protected:
    void SetUp() override
    {
        // The base setup runs first, so the view state set below is the one every test starts
        // from.
        SIGNIN_FIXTURE_T::SetUp();
        context.current_state = ONBOARDING_SIGN_IN_EMAIL;
    }

    // Ends whatever sign-in a test left running, so the next test in this process starts idle.
    void TearDown() override
    {
        // A 404 to every request makes any poll still running fail, which ends the sign-in (see
        // OneFailedPollEndsTheSignIn), so a test left with a million pending polls does not run
        // into the next one.
        answer_with ([] (const auto&) { return json_reply (404, "{}"); });
        EXPECT_TRUE (wait_until_idle());
        // The base teardown comes only once nothing is in flight, so no sign-in is still running
        // while the fixture is taken down.
        SIGNIN_FIXTURE_T::TearDown();
    }

    // A backend whose Google page is served by the test server and whose polls answer 202 until
    // `pending_polls` have been made, then `final_poll`.
    void answer_as_backend (int pending_polls, test::REPLY_T final_poll)
    {
        // With `pending_polls` 2, polls one and two get 202 and the third gets `final_poll`, which
        // is why a finished sign-in shows three poll requests. `polls` is never reset here; tests
        // that install this more than once reset it themselves.
        answer_with ([this, pending_polls, final_poll] (const test::RECEIVED_REQUEST_T& request) {
            // The page address points back at the server with state s1, so a browser that opens it
            // sends its request here as well.
            if (request.path == "/launch/auth/google/url")
                return json_reply (200, R"({"auth_url": ")" + server.base_url().toStdString() + R"(/authorize?state=s1", "state": "s1"})");

            // The counter is raised before the comparison: with 2 pending, counts 1 and 2 are at
            // most 2 and get 202, and count 3 gets the final reply.
            if (request.path == "/launch/auth/google/poll")
                return ++polls <= pending_polls ? json_reply (202, R"({"status": "pending"})") : final_poll;

            // The exchanged code yields "tok-link", unlike the polls' "tok-g", so the stored token
            // shows which path saved the session.
            if (request.path == "/launch/auth/google/verify")
                return json_reply (200, R"({"token": "tok-link", "role": "artist", "email": "ada@example.com"})");

            // Any other path gets 404, which ends a sign-in that asks for it.
            return json_reply (404, "{}");
        });
    }

    // Matches on the path alone, so a poll's query string does not stop it being found; results
    // keep the order the server received them in.
    std::vector<test::RECEIVED_REQUEST_T> requests_to (const std::string& path) const
    {
        std::vector<test::RECEIVED_REQUEST_T> found;

        // Returns a copy, so callers may index it or take its last element while the server goes
        // on recording.
        for (const auto& request : server.requests())
            if (request.path == path)
                found.push_back (request);

        return found;
    }

    bool wait_until_idle() const
    {
        // True as soon as no sign-in is in flight; false if the flag is still set when run_until's
        // 30000 limit runs out.
        return test::run_until ([] { return ! google_signin_in_flight.load(); }, 30000);
    }

    // Atomic because the reply callback raises it while the test reads it in run_until conditions.
    std::atomic<int> polls { 0 };
    test::FAKE_BROWSER_T browser;
};

// The token differs from the link's "tok-link", so tests can tell which path stored the session.
const test::REPLY_T SIGNED_IN { 200, "application/json", R"({"token": "tok-g", "role": "artist", "email": "ada@example.com"})" };

// The line logged when polling gives up; counted by prefix to prove the limit was or was not
// reached.
const auto POLL_TIMEOUT = juce::String::fromUTF8 ("[oauth] poll timeout (5 min) \xe2\x80\x94 giving up");
} // namespace

TEST_F (GOOGLE_SIGNIN, BrowserApprovalFoundByPollingSignsIn)
{
    // Two pending replies and one final one: three polls in all, checked below.
    answer_as_backend (2, SIGNED_IN);

    press ("google_signin_button_click");
    // The log line is already there right after the press, so the request starts without waiting
    // for the server.
    EXPECT_EQ (log.count_starting_with ("[VIEW_SM] google_signin -> requesting auth URL (poll mode)"), 1);
    // The button leaves the view where it is.
    EXPECT_EQ (state(), ONBOARDING_SIGN_IN_EMAIL);

    // Taken before sign-in completes so the session's expiry can be checked against a day from
    // now.
    const auto before = juce::Time::currentTimeMillis();
    ASSERT_TRUE (wait_for_line ("[oauth] signed in as ada@example.com (role=artist)"));
    EXPECT_EQ (state(), MAIN_VIEW);
    EXPECT_TRUE (context.signed_in.load());
    EXPECT_FALSE (google_signin_in_flight.load());
    EXPECT_EQ (log.count_starting_with ("[auth] opening Google OAuth URL in default browser"), 1);

    const auto url_requests = requests_to ("/launch/auth/google/url");
    ASSERT_EQ (url_requests.size(), 1u);
    // The redirect address is built from API_BASE_URL, not from the server the test talks to.
    EXPECT_EQ (url_requests[0].body, R"({"redirect_uri": ")" + juce::String (API_BASE_URL).toStdString() + R"(/launch/auth/google/callback"})");

    const auto polled = requests_to ("/launch/auth/google/poll");
    // Two 202 replies plus the final one: three poll requests, each carrying the page's state in
    // its query.
    ASSERT_EQ (polled.size(), 3u);
    EXPECT_EQ (polled[0].query, "state=s1");

    // The browser may be started after polling has begun, so the test waits for it rather than
    // reading at once.
    ASSERT_TRUE (browser.wait_for_opened (1));
    EXPECT_EQ (browser.opened()[0], server.base_url() + "/authorize?state=s1");
    // A link that finishes this sign-in in another process will be honoured.
    EXPECT_EQ (take_google_signin_state ("s1"), STATE_TAKEN);

    const auto session = stored_session();
    EXPECT_EQ (session.access_token, "tok-g");
    EXPECT_EQ (session.user_email, "ada@example.com");
    EXPECT_EQ (session.user_role, "artist");
    // 24 × 3600 × 1000 = 86,400,000 ms, one day after `before`; the 60,000 ms margin absorbs the
    // time between `before` and saving.
    EXPECT_NEAR ((double) session.expires_at, (double) (before + 24LL * 3600 * 1000), 60 * 1000.0);

    // The context's user fields are read under its lock, as the sign-in writes them from another
    // thread.
    const juce::ScopedLock hold (context.lock);
    EXPECT_EQ (context.user_email, "ada@example.com");
    EXPECT_EQ (context.user_role, "artist");
}

TEST_F (GOOGLE_SIGNIN, PollsKeepTheProgramsOwnPace)
{
    // The program's own pace: GOOGLE_POLL_DELAY_MS (1500 ms) after the browser step, and again
    // after each "not yet".
    APP_CONTEXT_T real_pace { BACKEND_LINK_T { AUTH_API_T { server.base_url() } } };
    // Built without the second link argument that the other contexts in this document give, it
    // keeps the program's default delay, which this assertion pins at 1500 ms.
    ASSERT_EQ (real_pace.backend.google_poll_delay_ms, 1500);
    // Makes `real_pace` the context the fixture's helpers such as press act on, in place of the
    // fixture's own.
    active = &real_pace;
    real_pace.current_state = ONBOARDING_SIGN_IN_EMAIL;

    // When the server sent the Google page's address (the browser step comes just after), and
    // when each poll arrived.
    std::mutex times_lock;
    // Millisecond counter values are unsigned 32-bit; the differences below stay right as long as
    // later times are taken after earlier ones.
    juce::uint32 page_sent = 0;
    std::vector<juce::uint32> poll_times;
    // The callback runs apart from the test body, so every write and the later reads take
    // `times_lock`.
    answer_with ([&] (const test::RECEIVED_REQUEST_T& request) {
        const std::lock_guard<std::mutex> hold (times_lock);

        if (request.path == "/launch/auth/google/url")
        {
            page_sent = juce::Time::getMillisecondCounter();
            return json_reply (200, R"({"auth_url": "https://accounts.example.com/auth?state=s1", "state": "s1"})");
        }

        poll_times.push_back (juce::Time::getMillisecondCounter());
        // The first poll gets 202 and the second signs in, so exactly two polls are made.
        return poll_times.size() == 1 ? json_reply (202, "{}") : SIGNED_IN;
    });

    press ("google_signin_button_click");
    ASSERT_TRUE (wait_for_line ("[oauth] signed in as ada@example.com (role=artist)"));
    EXPECT_EQ (log.count_starting_with ("[auth] opening Google OAuth URL in default browser"), 1);

    const std::lock_guard<std::mutex> hold (times_lock);
    ASSERT_EQ (poll_times.size(), 2u);
    // 1400 leaves 100 ms of slack below the 1500 ms delay for timer granularity, while still
    // failing a pace much faster than the program's own.
    EXPECT_GE (poll_times[0] - page_sent, 1400u);
    EXPECT_GE (poll_times[1] - poll_times[0], 1400u);
    EXPECT_EQ (real_pace.current_state.load(), MAIN_VIEW);
}

// Started in a host, the sign-in ends in another process: the Google page's link opens the
// stand-alone program, which stores the session, while the backend never finishes the polls here.
// An open view follows the stored session and the polling ends with it.
TEST_F (GOOGLE_SIGNIN, ASessionStoredByAnotherProcessEndsThePolling)
{
    // A million pending polls: the backend itself never finishes, so only the stored session can
    // end polling.
    answer_as_backend (1000000, SIGNED_IN);
    // What every open main view holds.
    const SESSION_FOLLOWER_T follower (context);

    press ("google_signin_button_click");
    // Three polls prove polling is under way before the session appears.
    ASSERT_TRUE (test::run_until ([this] { return requests_to ("/launch/auth/google/poll").size() >= 3; }));

    // Writes a session file as another process would, with the link's token.
    ASSERT_TRUE (test::store_session_elsewhere (test::session_text ("tok-link", "ada@example.com", "artist")));
    ASSERT_TRUE (wait_for_line ("[oauth] a session was stored meanwhile; polling ends"));
    // Recorded when polling ended, so the check below can allow at most one poll already sent.
    const auto polls_when_ended = requests_to ("/launch/auth/google/poll").size();
    EXPECT_FALSE (google_signin_in_flight.load());
    // The follower, not the polling, moves the view to the main view.
    ASSERT_TRUE (test::run_until ([this] { return state() == MAIN_VIEW; }));
    EXPECT_TRUE (context.signed_in.load());
    EXPECT_EQ (log.count_starting_with ("[auth] following the stored session: signed in as ada@example.com (role=artist)"), 1);
    {
        const juce::ScopedLock hold (context.lock);
        EXPECT_EQ (context.user_email, "ada@example.com");
        EXPECT_EQ (context.user_role, "artist");
    }

    // A poll already on its way may still arrive; none follows it, at a pace of 5 ms. The session
    // stays the other process's.
    EXPECT_FALSE (test::run_until ([&] { return requests_to ("/launch/auth/google/poll").size() > polls_when_ended + 1; }, 1000));
    // The only "[oauth] " line is the one saying polling ended: no sign-in by polling and no
    // timeout.
    EXPECT_EQ (log.count_starting_with ("[oauth] "), 1);
    // Polling did not overwrite the other process's session with its own token.
    EXPECT_EQ (stored_session().access_token, "tok-link");
}

TEST_F (GOOGLE_SIGNIN, ASecondPressWhileOneRunsIsIgnored)
{
    // Three pending polls keep the first sign-in running while the second press arrives.
    answer_as_backend (3, SIGNED_IN);

    press ("google_signin_button_click");
    // The second press comes while the first is in flight: it is logged and ignored, leaving one
    // request for the page.
    press ("google_signin_button_click");
    EXPECT_EQ (log.count_starting_with ("[VIEW_SM] google_signin: already in-flight; ignoring"), 1);

    ASSERT_TRUE (wait_for_line ("[oauth] signed in as "));
    // One request for the page proves the ignored press sent nothing.
    EXPECT_EQ (requests_to ("/launch/auth/google/url").size(), 1u);
}

TEST_F (GOOGLE_SIGNIN, UnreachableServiceShowsTheAlertAndFreesTheButton)
{
    // An HTML 503 gives no error code of its own, so the failure is named by its status,
    // "http_503".
    answer_with ([] (const auto&) { return test::REPLY_T { 503, "text/html", "<h1>Service Unavailable</h1>" }; });

    press ("google_signin_button_click");
    ASSERT_TRUE (wait_for_line ("[auth] google_url failed: http_503"));
    // The flag is cleared before the alert appears, so the button is free while the alert is still
    // open.
    EXPECT_FALSE (google_signin_in_flight.load());

    // The alert is shown without waiting for anything.
    ASSERT_TRUE (test::run_until ([] { return find_alert() != nullptr; }));
    EXPECT_EQ (find_alert()->getName(), "Sign in unavailable");
    EXPECT_EQ (find_alert()->getNumButtons(), 1);

    // With an empty message the text is built from the error code; a non-empty message is shown as
    // it stands, as the last check shows.
    const auto fallback = sign_in_unavailable_options ("http_503", "");
    EXPECT_EQ (fallback.getTitle(), "Sign in unavailable");
    EXPECT_EQ (fallback.getMessage(), "Couldn't reach Sonvella servers (http_503). Check your network and try again in a minute.");
    EXPECT_EQ (fallback.getIconType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (fallback.getNumButtons(), 1);
    EXPECT_EQ (fallback.getButtonText (0), "OK");
    EXPECT_EQ (sign_in_unavailable_options ("network_error", "Unable to reach x").getMessage(), "Unable to reach x");

    // "OK" closes it.
    find_alert()->exitModalState (1);
    // Dismissing the alert leaves no alert behind.
    EXPECT_TRUE (test::run_until ([] { return find_alert() == nullptr; }));

    // The button works again at once.
    press ("google_signin_button_click");
    // A second request line proves the new press started a fresh sign-in.
    EXPECT_EQ (log.count_starting_with ("[VIEW_SM] google_signin -> requesting auth URL (poll mode)"), 2);
}

namespace
{
// The most memory this process has held at once (VmHWM), in bytes.
size_t peak_resident_bytes()
{
    // Linux-only source: each line of /proc/self/status is "Name: value".
    juce::StringArray lines;
    lines.addLines (juce::File ("/proc/self/status").loadFileAsString());

    for (const auto& line : lines)
        if (line.startsWith ("VmHWM:"))
            return (size_t) line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue() * 1024;

    // 0 when no VmHWM line is present.
    return 0;
}
} // namespace

TEST_F (GOOGLE_SIGNIN, HostileRepliesForTheGooglePageEndInABriefAlertAndFreeTheButton)
{
    // The program's deadline is 30 s; 2 s keeps the trickled row short.
    REQUEST_LIMITS_T limits;
    // Two seconds keep the trickled row, which only the deadline ends, short.
    limits.deadline_ms = 2000;
    APP_CONTEXT_T bounded { BACKEND_LINK_T { AUTH_API_T { server.base_url(), limits }, 5 } };
    active = &bounded;

    // What the alert shows when a reply could not be read at all: the address that was asked.
    const auto unreachable = "Unable to reach " + server.base_url() + "/launch/auth/google/url";
    const auto ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
    // 19 characters of prefix plus 100,000: long enough that the alert has to cut it to 300.
    const std::string long_message = "Sign-in is paused. " + std::string (100000, 'x');

    struct ROW_T
    {
        const char* name;
        test::REPLY_T reply;
        juce::String error;
        juce::String alert_text;
    };

    // The two endless rows and the 5 MB row all end as network_error with the address; the 100 KB
    // rows stay under the cap, so their fields are read and shortened. The trickle sends 20 bytes
    // every 50 ms: 400 bytes a second.
    const ROW_T rows[] = {
        { "an endless body", { 200, "", "", {}, test::repeated_parts (test::unbounded_head (200), std::string (65536, ' '), 0) }, "network_error", unreachable },
        // 400 bytes a second, above the transfer library's floor of 100: only the deadline ends it.
        { "a trickled body", { 200, "", "", {}, test::repeated_parts (test::unbounded_head (200) + "{", std::string (20, ' '), 50) }, "network_error", unreachable },
        { "a 5 MB message", { 503, "application/json", R"({"error":"busy","message":")" + std::string (5000000, 'm') + R"("})" }, "network_error", unreachable },
        { "a 100 KB message", { 503, "application/json", R"({"error":"busy","message":")" + long_message + R"("})" }, "busy", juce::String (long_message.substr (0, 300)) + ellipsis }, // the alert shows 300 characters of it
        { "a 100 KB error code", { 503, "application/json", R"({"error":")" + std::string (100000, 'e') + R"("})" }, juce::String (std::string (100000, 'e')), "Couldn't reach Sonvella servers (" + juce::String (std::string (60, 'e')) + ellipsis + "). Check your network and try again in a minute." },
    };

    // Taken before any row, so the bound below covers every reply read in the loop.
    const auto peak_before = peak_resident_bytes();

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // `row` is captured by reference; `rows` outlives the loop, so the reply stays valid while
        // the server uses it.
        answer_with ([&row] (const auto&) { return row.reply; });
        // The count before the press is the index of this row's failure line below.
        const auto failures = log.count_starting_with ("[auth] google_url failed: ");

        press ("google_signin_button_click");
        ASSERT_TRUE (test::run_until ([&] { return log.count_starting_with ("[auth] google_url failed: ") > failures; }, 30000));
        // The log stores lines escaped, so the expected line goes through the same escaping; the
        // 100 KB code is logged whole.
        EXPECT_EQ (log.lines_starting_with ("[auth] google_url failed: ")[failures],
                   escape_log_line ("[auth] google_url failed: " + row.error));
        EXPECT_FALSE (google_signin_in_flight.load());

        ASSERT_TRUE (test::run_until ([] { return find_alert() != nullptr; }));
        // The description joins the title and the text with ". "; the error code is cut to 60
        // characters and the message to 300.
        EXPECT_EQ (find_alert()->getDescription(), "Sign in unavailable. " + row.alert_text);
        // Closing each alert before the next row keeps `find_alert` from seeing the previous one.
        find_alert()->exitModalState (1);
        ASSERT_TRUE (test::run_until ([] { return find_alert() == nullptr; }));
    }

    // The endless reply was cut off at 1 MiB: the process never held much more than before.
    if (! test::UNDER_ADDRESS_SANITIZER)
    {
        // A 64 MiB bound holds with the endless reply cut at 1 MiB and the 5 MB row read once; an
        // uncut endless read would pass it. AddressSanitizer is left out as its own mappings raise
        // resident memory.
        EXPECT_LT (peak_resident_bytes(), peak_before + 64 * 1024 * 1024);
    }

    // The button works again.
    answer_as_backend (0, SIGNED_IN);
    press ("google_signin_button_click");
    EXPECT_TRUE (wait_for_line ("[oauth] signed in as ada@example.com (role=artist)"));
}

TEST_F (GOOGLE_SIGNIN, ARequestThreadThatCannotStartStillEndsTheSignIn)
{
    // The address-space limit that keeps a thread from starting also stops AddressSanitizer, which
    // maps its shadow and fake stacks as it goes.
    if (test::UNDER_ADDRESS_SANITIZER)
        GTEST_SKIP() << "an address-space limit cannot be placed under AddressSanitizer";

    // Replies are ready, so only the missing thread can make the request fail.
    answer_as_backend (0, SIGNED_IN);

    {
        // The limit holds only inside this block, so just this press meets it; the next press runs
        // without it.
        test::NO_NEW_THREADS_T no_threads;
        ASSERT_TRUE (no_threads.is_active());
        press ("google_signin_button_click");
    }

    ASSERT_TRUE (wait_for_line ("[auth] google_url failed: network_error"));
    // The program names the request whose thread could not start.
    EXPECT_EQ (log.count_starting_with ("[auth] POST " + server.base_url() + "/launch/auth/google/url -> request thread could not be started"), 1);
    EXPECT_FALSE (google_signin_in_flight.load());
    // The request never left the process.
    EXPECT_TRUE (server.requests().empty());
    ASSERT_TRUE (test::run_until ([] { return find_alert() != nullptr; }));
    EXPECT_EQ (find_alert()->getDescription(), "Sign in unavailable. Unable to reach " + server.base_url() + "/launch/auth/google/url");

    // With threads to be had again, the button works.
    press ("google_signin_button_click");
    // Threads are available again, so this press signs in normally.
    EXPECT_TRUE (wait_for_line ("[oauth] signed in as ada@example.com (role=artist)"));
}

TEST_F (GOOGLE_SIGNIN, ReplyWithoutAnAddressOrStateEndsQuietly)
{
    // A state without an address, an address without a state, and a body that is not an object at
    // all.
    for (const auto* body : { R"({"state": "s1"})", R"({"auth_url": "https://example.com/a"})", "[]" })
    {
        SCOPED_TRACE (body);
        answer_with ([body] (const auto&) { return json_reply (200, body); });
        const auto before = log.count_starting_with ("[auth] google_url response missing auth_url or state");

        press ("google_signin_button_click");
        // Waits for this body's own line: one more than before the press.
        ASSERT_TRUE (wait_for_line ("[auth] google_url response missing auth_url or state", before + 1));
        EXPECT_FALSE (google_signin_in_flight.load());
    }

    // Ending quietly means no alert window was opened for any body.
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), 0);
    // Without both fields no sign-in starts, so the server is never polled.
    EXPECT_TRUE (requests_to ("/launch/auth/google/poll").empty());
}

TEST_F (GOOGLE_SIGNIN, AnAddressThatIsNotHttpsIsNeverOpened)
{
    // Every request but the one for the page signs in, so polling finishes even though no page was
    // opened.
    answer_with ([this] (const test::RECEIVED_REQUEST_T& request) {
        if (request.path == "/launch/auth/google/url")
            return json_reply (200, R"({"auth_url": "file:///etc/passwd", "state": "s1"})");

        return SIGNED_IN;
    });

    press ("google_signin_button_click");
    ASSERT_TRUE (wait_for_line ("[oauth] signed in as "));
    // A non-https address is logged once and skipped; polling still goes on.
    EXPECT_EQ (log.count_starting_with ("[auth] auth_url is not an https address; not opened"), 1);
    EXPECT_TRUE (browser.opened().isEmpty());
}

TEST_F (GOOGLE_SIGNIN, GivesUpAfterTwoHundredPendingPolls)
{
    // A thousand pending polls: more than the program will make.
    answer_as_backend (1000, SIGNED_IN);

    press ("google_signin_button_click");
    ASSERT_TRUE (wait_until_idle());
    // 200 polls at the 1500 ms default pace is 300 s, the five minutes in the timeout line.
    EXPECT_EQ (log.count_starting_with (POLL_TIMEOUT), 1);
    EXPECT_EQ (requests_to ("/launch/auth/google/poll").size(), 200u);
    // Giving up leaves the view where it was.
    EXPECT_EQ (state(), ONBOARDING_SIGN_IN_EMAIL);

    press ("google_signin_button_click");
    // A second request line shows the button works again after the timeout.
    EXPECT_EQ (log.count_starting_with ("[VIEW_SM] google_signin -> requesting auth URL (poll mode)"), 2);
}

TEST_F (GOOGLE_SIGNIN, OneFailedPollEndsTheSignIn)
{
    struct CASE_T
    {
        test::REPLY_T reply;
        const char* line;
    };

    for (const auto& row : { CASE_T { { 404, "text/plain", "gone" }, "[oauth] poll failed: http_404 (http 404)" },
                             CASE_T { { 200, "application/json", R"({"role": "artist"})" }, "[oauth] poll body missing token" } })
    {
        SCOPED_TRACE (row.line);
        // `polls` carries over from the previous row and must start at zero for the count of two
        // below.
        polls = 0;
        // One pending poll, then the failing reply: the sign-in ends on the second poll and no
        // third follows.
        answer_as_backend (1, row.reply);

        press ("google_signin_button_click");
        ASSERT_TRUE (wait_until_idle());
        // Runs queued message-thread work so `signed_in` is read after anything the ended sign-in
        // posted.
        test::drain_messages();
        EXPECT_EQ (log.count_starting_with (row.line), 1);
        EXPECT_EQ (polls.load(), 2);
        EXPECT_FALSE (context.signed_in.load());
    }
}

TEST_F (GOOGLE_SIGNIN, PollsForAContextThatIsGoneStopAndFreeTheButton)
{
    answer_as_backend (1000, SIGNED_IN);
    // A separate context the test can destroy while its polls run.
    auto doomed = std::make_unique<APP_CONTEXT_T> (server_link());

    dispatch_trigger ("google_signin_button_click", doomed.get());
    ASSERT_TRUE (test::run_until ([this] { return polls.load() >= 2; }));
    // Destroyed mid-poll; the polling must notice and stop without reaching into it.
    doomed.reset();

    ASSERT_TRUE (wait_until_idle());
    const auto made = polls.load();
    test::drain_messages();
    // At most one poll already sent may arrive after the flag clears.
    EXPECT_LE (polls.load(), made + 1);
    // Stopping for a lost context is not the timeout.
    EXPECT_EQ (log.count_starting_with (POLL_TIMEOUT), 0);
}

TEST_F (GOOGLE_SIGNIN, DeepLinksExchangeTheirCodeAndNeverLogIt)
{
    answer_as_backend (0, SIGNED_IN);

    struct CASE_T
    {
        const char* url;
        const char* code_sent; // nullptr: no exchange
        const char* extra_line;
    };

    // Rows: a percent-encoded code decoded to "4/0Ab-secret", parameter names in any case, a
    // missing state, another link path, an upper-case scheme, and a state never started here.
    for (const auto& row : { CASE_T { "sonvella://auth/google?code=4%2F0Ab-secret&state=s1", "4/0Ab-secret", nullptr },
                             CASE_T { "sonvella://auth/google?CODE=caps-secret&State=s1", "caps-secret", nullptr },
                             CASE_T { "sonvella://auth/google?code=lonely-secret", nullptr,
                                      "[oauth-cb] missing code/state in: sonvella://auth/google?code=REDACTED" },
                             CASE_T { "sonvella://settings/open?code=other-secret&state=s1", nullptr, nullptr },
                             CASE_T { "SONVELLA://auth/google?code=upper-secret&state=s1", nullptr, nullptr },
                             // A sign-in this program never started (somebody else's approval).
                             CASE_T { "sonvella://auth/google?code=foreign-secret&state=s2", nullptr,
                                      "[oauth-cb] sign-in not started by this program; ignoring: sonvella://auth/google?code=REDACTED&state=s2" } })
    {
        SCOPED_TRACE (row.url);
        // Each row's link finishes a sign-in with state "s1" that this program started.
        remember_google_signin_state ("s1");
        const auto exchanges = requests_to ("/launch/auth/google/verify").size();
        const auto signed_in_lines = log.count_starting_with ("[oauth-cb] signed in as ");

        // Handled at once; only the exchange with the server runs later.
        handle_deep_link (&context, row.url);
        const auto lines = log.lines();
        // Each link is logged exactly once, with its code redacted.
        EXPECT_EQ (std::count (lines.begin(), lines.end(), "[url_scheme] received: " + redact_deep_link (row.url)), 1);

        if (row.extra_line != nullptr)
        {
            EXPECT_EQ (log.count_starting_with (row.extra_line), 1);
        }

        if (row.code_sent != nullptr)
        {
            // Waits for one sign-in more than before this row, so each exchanging row has its own.
            ASSERT_TRUE (wait_for_line ("[oauth-cb] signed in as ada@example.com (role=artist)", signed_in_lines + 1));
            const auto exchange = requests_to ("/launch/auth/google/verify").back();
            // The exchange sends the decoded code, the state and the program's own link address as
            // redirect.
            EXPECT_EQ (exchange.body, R"({"code": ")" + std::string (row.code_sent) + R"(", "state": "s1", "redirect_uri": "sonvella://auth/google"})");
        }
        else
        {
            test::drain_messages();
            // Rows that exchange nothing send no request.
            EXPECT_EQ (requests_to ("/launch/auth/google/verify").size(), exchanges);
        }
    }

    EXPECT_EQ (state(), MAIN_VIEW);
    // The session is the one the links exchanged; no poll ran.
    EXPECT_EQ (stored_session().access_token, "tok-link");

    // No line anywhere carries a code.
    for (const auto& line : log.lines())
        EXPECT_FALSE (line.contains ("secret")) << line;
}

TEST_F (GOOGLE_SIGNIN, DeepLinkFailuresAreOneLineEach)
{
    answer_with ([] (const test::RECEIVED_REQUEST_T& request) {
        // A body containing "empty" gets a success without a token; anything else gets
        // invalid_grant.
        return request.body.find ("empty") != std::string::npos ? json_reply (200, R"({"role": "artist"})")
                                                                : json_reply (400, R"({"error": "invalid_grant"})");
    });

    // Each link takes the state it uses, so it is noted again before each.
    remember_google_signin_state ("s1");
    handle_deep_link (&context, "sonvella://auth/google?code=bad&state=s1");
    ASSERT_TRUE (wait_for_line ("[oauth-cb] google_verify failed: invalid_grant"));
    remember_google_signin_state ("s1");
    handle_deep_link (&context, "sonvella://auth/google?code=empty&state=s1");
    ASSERT_TRUE (wait_for_line ("[oauth-cb] response missing token"));

    // Without a context the link is only logged.
    remember_google_signin_state ("s1");
    // Without a context nothing is sent, and s1 stays noted: the next link below is honoured with
    // it.
    handle_deep_link (nullptr, "sonvella://auth/google?code=x&state=s1");
    test::drain_messages();
    // Only the two links with a context reached the server.
    EXPECT_EQ (server.requests().size(), 2u);

    // A link is honoured once: the same link again is refused.
    handle_deep_link (&context, "sonvella://auth/google?code=empty&state=s1");
    // The second "missing token" line proves the null-context link left s1 in place.
    ASSERT_TRUE (wait_for_line ("[oauth-cb] response missing token", 2));
    handle_deep_link (&context, "sonvella://auth/google?code=empty&state=s1");
    // The same link again finds s1 already taken and is refused.
    EXPECT_EQ (log.count_starting_with ("[oauth-cb] sign-in not started by this program; ignoring: "), 1);
    test::drain_messages();
    // The refused link sent nothing: still three requests.
    EXPECT_EQ (server.requests().size(), 3u);
    EXPECT_FALSE (context.signed_in.load());
    // No failure stored a session or signed in.
    EXPECT_FALSE (session_file().exists());
}

TEST_F (GOOGLE_SIGNIN, ABrowserThatCannotBeStartedIsLoggedAsSuch)
{
    answer_as_backend (0, SIGNED_IN);
    // Saved to be restored after each case, as only `folder` stands on PATH while a case runs.
    const juce::String path (std::getenv ("PATH"));
    const auto folder = home.folder.getChildFile ("bin");
    ASSERT_TRUE (folder.createDirectory());

    // What stands on PATH instead of a working xdg-open.
    struct CASE_T
    {
        const char* name;
        const char* script;
        const char* reason;
    };
    const CASE_T cases[] = {
        { "no xdg-open at all", nullptr, "xdg-open could not be run" },
        { "an xdg-open that finds no browser", "#!/bin/sh\nexit 3\n", "xdg-open found no browser (exit code 3)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto script = folder.getChildFile ("xdg-open");
        // Any script from an earlier case is removed, so the case without one finds nothing.
        script.deleteFile();

        if (c.script != nullptr)
        {
            // Written without a Unicode header and with "\n" line ends, so the shell line at the
            // top is read as such.
            ASSERT_TRUE (script.replaceWithText (c.script, false, false, "\n"));
            ASSERT_TRUE (script.setExecutePermission (true));
        }

        ::setenv ("PATH", folder.getFullPathName().toRawUTF8(), 1);
        // Counted per case, since each case signs in once.
        const auto signed_in = log.count_starting_with ("[oauth] signed in as ");
        press ("google_signin_button_click");

        // Polling goes on, and the one line about the browser says what happened to it.
        EXPECT_TRUE (wait_for_line ("[oauth] signed in as ", signed_in + 1));
        // The browser failure is logged with its reason while polling still signs in.
        EXPECT_TRUE (wait_for_line (juce::String ("[auth] could not start the browser for the Google page: ") + c.reason));
        ::setenv ("PATH", path.toRawUTF8(), 1);
        // A browser that failed is not reported as a rejected address.
        EXPECT_EQ (log.count_starting_with ("[auth] auth_url is not an https address"), 0);
    }
}

TEST_F (GOOGLE_SIGNIN, ADeepLinkRefusedForTheStatesFileSaysWhyWithoutALongWait)
{
    answer_as_backend (0, SIGNED_IN);
    const juce::String link ("sonvella://auth/google?code=c-secret&state=s1");
    const juce::String redacted ("sonvella://auth/google?code=REDACTED&state=s1");
    const auto states_file = google_signin_states_file();
    const auto home_path = home.folder.getFullPathName();

    // Each row makes the states file unusable while `refuse` runs the link; `retry`: the state is
    // still there once it is usable again, and the same link is then honoured.
    struct CASE_T
    {
        const char* name;
        // Makes the file unusable, calls the given function that runs the link, then restores the
        // file where it can.
        std::function<void (const std::function<void()>&)> while_unusable;
        const char* reason;
        bool retry;
    };
    const CASE_T cases[] = {
        // Another process of the program holds the lock (for as long as it likes).
        { "the file is locked", [] (const std::function<void()>& refuse) {
             // Holds the states file's lock from this process, so the link waits and gives up.
             const PROCESS_LOCK_T other (get_app_data_file ("google_signin_states.lock"), 0);
             ASSERT_TRUE (other.is_held());
             refuse();
         },
          "sign-in states file busy for over 250 ms; link not honoured", true },
        // The state can be read but not struck out, as on a full disk: honouring it would let the
        // same link sign in again.
        { "the file cannot be written", [] (const std::function<void()>& refuse) {
             // With SIGXFSZ ignored, a write past the file-size limit fails instead of ending the
             // process.
             const auto previous_handler = ::signal (SIGXFSZ, SIG_IGN);
             rlimit previous {};
             ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &previous), 0);
             rlimit none = previous;
             // A current limit of 0 makes any write that grows a file fail.
             none.rlim_cur = 0;
             ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &none), 0);
             refuse();
             ::setrlimit (RLIMIT_FSIZE, &previous);
             ::signal (SIGXFSZ, previous_handler);
         },
          "sign-in states file could not be written; link not honoured", true },
        { "the file is a FIFO", [states_file] (const std::function<void()>& refuse) {
             // After the file is removed, the states in it are lost, so this case does not retry.
             ASSERT_TRUE (states_file.deleteFile());
             // A FIFO at the file's path: the link must give up quickly rather than wait for a
             // writer.
             ASSERT_EQ (::mkfifo (states_file.getFullPathName().toRawUTF8(), 0600), 0);
             refuse();
             states_file.deleteFile();
         },
          "sign-in states file could not be read; link not honoured", false },
        { "there is no home folder", [home_path] (const std::function<void()>& refuse) {
             ::setenv ("HOME", "", 1);
             // HOME was set empty just before, so the file has no folder to live in.
             refuse();
             ::setenv ("HOME", home_path.toRawUTF8(), 1);
         },
          "no home folder for the sign-in states file; link not honoured", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The other state keeps the file from being written back empty.
        remember_google_signin_state ("s0");
        remember_google_signin_state ("s1");
        const auto exchanges = requests_to ("/launch/auth/google/verify").size();
        const auto signed_in = log.count_starting_with ("[oauth-cb] signed in as ");
        double elapsed_ms = 0;

        // Only the link's own handling is timed, not the setup of each case.
        c.while_unusable ([&] {
            const auto started = juce::Time::getMillisecondCounterHiRes();
            handle_deep_link (&context, link);
            elapsed_ms = juce::Time::getMillisecondCounterHiRes() - started;
        });

        // Even the locked case, which waits 250 ms, ends well under 1500 ms.
        EXPECT_LT (elapsed_ms, 1500.0);
        EXPECT_EQ (log.count_starting_with ("[oauth-cb] " + juce::String (c.reason) + ": " + redacted), 1)
            << log.lines().joinIntoString ("\n");
        // The state is still known, so the refusal never says the sign-in was not started.
        EXPECT_EQ (log.count_starting_with ("[oauth-cb] sign-in not started by this program"), 0);
        test::drain_messages();
        // A refused link sends no exchange.
        EXPECT_EQ (requests_to ("/launch/auth/google/verify").size(), exchanges);

        if (c.retry)
        {
            // The same link is honoured now, proving the refusal did not take the state.
            handle_deep_link (&context, link);
            EXPECT_TRUE (wait_for_line ("[oauth-cb] signed in as ", signed_in + 1));
        }

        // Clearing the log keeps one case's lines from counting toward the next.
        log.clear();
    }
}

TEST_F (GOOGLE_SIGNIN, PollAndDeepLinkBothSucceedingSaveTwiceWithoutHarm)
{
    // The backend reports the sign-in to the poll too once the link's code has been exchanged.
    std::atomic<bool> exchanged { false };
    // Polls answer 202 until the link's code has been exchanged, then sign in.
    answer_with ([this, &exchanged] (const test::RECEIVED_REQUEST_T& request) {
        if (request.path == "/launch/auth/google/url")
            return json_reply (200, R"({"auth_url": ")" + server.base_url().toStdString() + R"(/authorize", "state": "s1"})");

        if (request.path == "/launch/auth/google/verify")
        {
            exchanged = true;
            return json_reply (200, R"({"token": "tok-link", "role": "artist", "email": "ada@example.com"})");
        }

        ++polls;
        return exchanged ? SIGNED_IN : json_reply (202, "{}");
    });

    press ("google_signin_button_click");
    // Polling is under way before the link arrives, so both paths finish.
    ASSERT_TRUE (test::run_until ([this] { return polls.load() >= 1; }));
    handle_deep_link (&context, "sonvella://auth/google?code=c1&state=s1");

    ASSERT_TRUE (wait_for_line ("[oauth-cb] signed in as ada@example.com (role=artist)"));
    ASSERT_TRUE (wait_for_line ("[oauth] signed in as ada@example.com (role=artist)"));
    ASSERT_TRUE (wait_until_idle());

    EXPECT_EQ (state(), MAIN_VIEW);
    EXPECT_TRUE (context.signed_in.load());
    const auto session = stored_session();
    // Either path may save last, so either token is accepted.
    EXPECT_TRUE (session.access_token == "tok-g" || session.access_token == "tok-link") << session.access_token;
    // Whichever save came last, the stored session is complete and valid.
    EXPECT_TRUE (session_is_valid (session));
}
} // namespace sonvella
