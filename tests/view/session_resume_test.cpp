// The main view's first state from the stored session, with the token check answered by a real
// HTTP server on 127.0.0.1.
#include "backend/auth/auth_api.h"
#include "backend/auth/auth_session.h"
#include "flow/app_context.h"
#include "flow/view_states/view_state.h"
#include "support/log_capture.h"
#include "support/loopback_server.h"
#include "support/message_loop.h"
#include "support/stored_elsewhere.h"
#include "support/temp_home.h"
#include "support/visible_states.h"
#include "view/mvp_view_access.h"
#include "view/mvp_view_component.h"
#include "view/renderer/figma_node_renderer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace sonvella
{
using test::visible_states;

namespace
{
const juce::String NO_SESSION_LINE = juce::String::fromUTF8 ("[mvp_view] no session \xe2\x80\x94 starting at ONBOARDING_WELCOME");
const juce::String REJECTED_LINE = juce::String::fromUTF8 ("[mvp_view] stored token rejected \xe2\x80\x94 clearing");
// The backend's token check on an ephemeral loopback port, where the program's calls go while it
// lives: records each request target and answers with the
// status the test chose. While `hold_replies` is set, replies wait until release() is called.
class TOKEN_CHECK_SERVER_T
{
public:
    TOKEN_CHECK_SERVER_T (int status_to_send, bool hold_replies = false)
        : status (status_to_send),
          holding (hold_replies)
    {
        server.Get ("/launch/verify-token", [this] (const httplib::Request& request, httplib::Response& response) {
            {
                const std::lock_guard<std::mutex> hold (lock);
                targets.push_back (request.target);
            }
            changed.notify_all();

            {
                std::unique_lock<std::mutex> hold (lock);
                changed.wait (hold, [this] { return ! holding; });
            }

            response.status = status;
            response.set_content (status == 200 ? "{\"valid\":true}" : "{\"error\":\"invalid_token\"}", "application/json");
        });

        // cpp-httplib's default SO_REUSEPORT would share the port with another server (a test
        // in another process, a development backend) and lose requests to it.
        server.set_socket_options ([] (socket_t sock) {
            int yes = 1;
            ::setsockopt (sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));
        });

        const auto port = server.bind_to_any_port ("127.0.0.1");

        if (! (bound = port > 0))
            return;

        base_url = "http://127.0.0.1:" + juce::String (port);
        thread = std::thread ([this] { server.listen_after_bind(); });

        while (! server.is_running())
            std::this_thread::yield();
    }

    ~TOKEN_CHECK_SERVER_T()
    {
        release();

        if (thread.joinable())
        {
            server.stop();
            thread.join();
        }
    }

    void release()
    {
        {
            const std::lock_guard<std::mutex> hold (lock);
            holding = false;
        }
        changed.notify_all();
    }

    bool wait_for_request (int deadline_ms = 10000)
    {
        std::unique_lock<std::mutex> hold (lock);
        return changed.wait_for (hold, std::chrono::milliseconds (deadline_ms), [this] { return ! targets.empty(); });
    }

    std::vector<std::string> received()
    {
        const std::lock_guard<std::mutex> hold (lock);
        return targets;
    }

    // A context's way to this server.
    BACKEND_LINK_T link() const { return BACKEND_LINK_T { AUTH_API_T { base_url } }; }

    bool bound = false;

private:
    juce::String base_url;
    const int status;
    bool holding;
    httplib::Server server;
    std::thread thread;
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> targets;
};

juce::String iso_hours_from_now (int hours)
{
    return juce::Time (juce::Time::currentTimeMillis() + (juce::int64) hours * 3600 * 1000).toISO8601 (true);
}

class SESSION_RESUME : public ::testing::Test
{
protected:
    // Leaves no session behind for later tests run in the same process.
    void TearDown() override { auth_session() = {}; }

    // Puts `text` in the session file (none when null) and reads it as the program does at start.
    void store (const char* text)
    {
        const auto file = session_file();
        file.deleteFile();

        if (text != nullptr)
        {
            ASSERT_TRUE (file.replaceWithText (juce::String::fromUTF8 (text)));
        }

        load_session (auth_session());
    }

    // A session that resumes: token, e-mail and role, and an expiry a day ahead.
    void store_valid_session (const juce::String& token = "tok-1")
    {
        const auto text = "{\"access_token\":\"" + token + "\",\"user_email\":\"ann@example.com\","
                                                           "\"user_role\":\"beta\",\"expires_at_iso\":\""
            + iso_hours_from_now (24) + "\"}";
        store (text.toRawUTF8());
    }

    static void expect_signed_in_view (const APP_CONTEXT_T& context, const MVP_VIEW_COMPONENT_T& view)
    {
        EXPECT_EQ (context.current_state.load(), MAIN_VIEW);
        EXPECT_EQ (test::MVP_VIEW::active_state (view), MAIN_VIEW);
        EXPECT_EQ (test::MVP_VIEW::observed_state (view), MAIN_VIEW);
        EXPECT_EQ (visible_states (view), std::vector<int32_t> { MAIN_VIEW });
        EXPECT_TRUE (context.signed_in.load());
        EXPECT_EQ (context.user_email, "ann@example.com");
        EXPECT_EQ (context.user_role, "beta");
    }

    test::TEMP_HOME_T home;
};
} // namespace

TEST_F (SESSION_RESUME, WithoutAUsableSessionTheViewOpensOnTheWelcomeScreenAndSendsNothing)
{
    TOKEN_CHECK_SERVER_T server (200);
    ASSERT_TRUE (server.bound);

    const auto past = juce::Time (juce::Time::currentTimeMillis() - 60000).toISO8601 (true);
    const auto expired = "{\"access_token\":\"old\",\"user_email\":\"ann@example.com\",\"expires_at_iso\":\"" + past + "\"}";
    const auto too_deep = "{\"access_token\":\"t\",\"x\":" + juce::String::repeatedString ("[", 100000) + "}";

    struct CASE_T
    {
        const char* what;
        juce::String file;
    };
    for (const auto& c : { CASE_T { "no file", {} },
                           CASE_T { "expired", expired },
                           CASE_T { "no token", "{\"user_email\":\"ann@example.com\",\"expires_at_iso\":\"" + iso_hours_from_now (24) + "\"}" },
                           CASE_T { "empty token", "{\"access_token\":\"\",\"user_email\":\"ann@example.com\"}" },
                           CASE_T { "array", "[{\"access_token\":\"t\"}]" },
                           CASE_T { "too deep", too_deep } })
    {
        store (c.file.isEmpty() ? nullptr : c.file.toRawUTF8());
        test::LOG_CAPTURE_T log;
        APP_CONTEXT_T context { server.link() };
        MVP_VIEW_COMPONENT_T view (&context);

        EXPECT_EQ (context.current_state.load(), ONBOARDING_WELCOME) << c.what;
        EXPECT_EQ (test::MVP_VIEW::active_state (view), ONBOARDING_WELCOME) << c.what;
        EXPECT_EQ (test::MVP_VIEW::observed_state (view), ONBOARDING_WELCOME) << c.what;
        EXPECT_EQ (visible_states (view), std::vector<int32_t> { ONBOARDING_WELCOME }) << c.what;
        EXPECT_FALSE (context.signed_in.load()) << c.what;
        EXPECT_EQ (log.lines_starting_with ("[mvp_view] "), juce::StringArray (NO_SESSION_LINE)) << c.what;

        // The file is left as it is, an expired session included.
        EXPECT_EQ (session_file().existsAsFile(), c.file.isNotEmpty()) << c.what;

        // The first tick changes nothing: the view already follows the state it set.
        view.timerCallback();
        EXPECT_EQ (log.count_starting_with ("[mvp_view] active state"), 0) << c.what;
    }

    // A token check would have been started during construction; none arrives.
    EXPECT_FALSE (server.wait_for_request (1500));
}

TEST_F (SESSION_RESUME, AValidSessionOpensSignedInAndAnAcceptedTokenKeepsIt)
{
    struct CASE_T
    {
        const char* what;
        juce::String expiry;
    };
    for (const auto& c : { CASE_T { "a day ahead", iso_hours_from_now (24) }, CASE_T { "no expiry", "" } })
    {
        TOKEN_CHECK_SERVER_T server (200);
        ASSERT_TRUE (server.bound);
        store (("{\"access_token\":\"tok+/ 1\",\"user_email\":\"ann@example.com\",\"user_role\":\"beta\","
                "\"expires_at_iso\":\""
                + c.expiry + "\"}")
                   .toRawUTF8());
        test::LOG_CAPTURE_T log;
        APP_CONTEXT_T context { server.link() };
        MVP_VIEW_COMPONENT_T view (&context);

        expect_signed_in_view (context, view);
        EXPECT_EQ (log.lines_starting_with ("[mvp_view] "),
                   juce::StringArray ("[mvp_view] resuming signed-in session for ann@example.com"))
            << c.what;

        ASSERT_TRUE (server.wait_for_request()) << c.what;
        EXPECT_EQ (server.received(), std::vector<std::string> { "/launch/verify-token?token=tok%2B%2F%201" }) << c.what;

        // The accepted answer changes nothing: the file stays and nothing is logged.
        EXPECT_FALSE (test::run_until ([] { return ! session_file().existsAsFile(); }, 1500)) << c.what;
        EXPECT_EQ (log.count_starting_with (REJECTED_LINE), 0) << c.what;
        EXPECT_EQ (auth_session().access_token, "tok+/ 1") << c.what;
        expect_signed_in_view (context, view);
    }
}

// Only the backend refusing the token clears the stored session; a check that could not be made
// keeps it for the next start, which checks again. Either way this run stays signed in.
TEST_F (SESSION_RESUME, OnlyARefusedTokenClearsTheStoredSessionAndTheViewStaysSignedIn)
{
    const auto not_checked = [] (const juce::String& why) {
        return "[mvp_view] stored token not checked: " + why + "; the session is kept and checked again at the next start";
    };
    const auto unreachable = not_checked ("the backend could not be reached (no connection, a timeout or a failed TLS handshake)");

    struct CASE_T
    {
        const char* what;
        // The reply's status; 0: no backend listening.
        int status;
        // The server holds its reply past the request's deadline.
        bool held;
        bool cleared;
        juce::String line;
    };
    for (const auto& c : { CASE_T { "401 invalid_token", 401, false, true, REJECTED_LINE },
                           CASE_T { "403", 403, false, true, REJECTED_LINE },
                           CASE_T { "backend stopped", 0, false, false, unreachable },
                           CASE_T { "reply held past the deadline", 200, true, false, unreachable },
                           CASE_T { "500", 500, false, false, not_checked ("the backend answered HTTP 500") },
                           CASE_T { "503", 503, false, false, not_checked ("the backend answered HTTP 503") },
                           CASE_T { "429", 429, false, false, not_checked ("the backend answered HTTP 429") } })
    {
        SCOPED_TRACE (c.what);
        std::unique_ptr<TOKEN_CHECK_SERVER_T> server;
        auto link = BACKEND_LINK_T { AUTH_API_T { "http://127.0.0.1:" + juce::String (test::LOOPBACK_SERVER_T::closed_port()) } };

        if (c.status != 0)
        {
            server = std::make_unique<TOKEN_CHECK_SERVER_T> (c.status, c.held);
            ASSERT_TRUE (server->bound);
            link = server->link();
        }

        link.api.limits.deadline_ms = 1000;
        store_valid_session();
        test::LOG_CAPTURE_T log;
        auto context = std::make_unique<APP_CONTEXT_T> (link);
        auto view = std::make_unique<MVP_VIEW_COMPONENT_T> (context.get());
        expect_signed_in_view (*context, *view);

        ASSERT_TRUE (test::run_until ([&log] { return log.count_starting_with ("[mvp_view] stored token ") > 0; }));
        EXPECT_EQ (log.lines_starting_with ("[mvp_view] stored token "), juce::StringArray (c.line));
        EXPECT_EQ (session_file().exists(), ! c.cleared);
        EXPECT_EQ (auth_session().access_token.isEmpty(), c.cleared);

        // This run stays signed in on the main view.
        view->timerCallback();
        expect_signed_in_view (*context, *view);
        view.reset();
        context.reset();

        if (server != nullptr)
            server->release();

        // The next start finds the session, and checks it again, or none.
        load_session (auth_session());
        TOKEN_CHECK_SERVER_T next_server (200);
        ASSERT_TRUE (next_server.bound);
        APP_CONTEXT_T next_context { next_server.link() };
        MVP_VIEW_COMPONENT_T next_view (&next_context);
        EXPECT_EQ (next_context.current_state.load(), c.cleared ? ONBOARDING_WELCOME : MAIN_VIEW);
        EXPECT_EQ (next_server.wait_for_request (c.cleared ? 1000 : 10000), ! c.cleared);
    }
}

TEST_F (SESSION_RESUME, AnAnswerArrivingAfterTheContextIsGoneIsDropped)
{
    TOKEN_CHECK_SERVER_T server (401, true);
    ASSERT_TRUE (server.bound);
    store_valid_session();
    test::LOG_CAPTURE_T log;

    {
        auto context = std::make_unique<APP_CONTEXT_T> (server.link());
        auto view = std::make_unique<MVP_VIEW_COMPONENT_T> (context.get());
        ASSERT_TRUE (server.wait_for_request());
        view.reset();
        context.reset();
    }

    server.release();
    EXPECT_FALSE (test::run_until ([&log] { return log.count_starting_with (REJECTED_LINE) > 0; }, 2000));
    EXPECT_TRUE (session_file().existsAsFile());
}
// Two instances of the plug-in open in one host, while the stand-alone program (another
// process) stores, replaces and deletes the session: the open views follow a session stored
// anywhere, views opened later resume what the file holds now, and nothing signs an open view out.
TEST_F (SESSION_RESUME, OpenViewsFollowTheSessionOtherProcessesStore)
{
    TOKEN_CHECK_SERVER_T server (200);
    ASSERT_TRUE (server.bound);
    store (nullptr);

    test::LOG_CAPTURE_T log;
    APP_CONTEXT_T first_context { server.link() }, second_context { server.link() };
    MVP_VIEW_COMPONENT_T first (&first_context), second (&second_context);
    const auto shows = [] (const APP_CONTEXT_T& context, const MVP_VIEW_COMPONENT_T& view, int32_t state, const char* email) {
        const juce::ScopedLock hold (context.lock);
        return context.current_state.load() == state && test::MVP_VIEW::active_state (view) == state
            && visible_states (view) == std::vector<int32_t> { state } && context.user_email == email;
    };
    const auto both_show = [&] (int32_t state, const char* email) {
        return test::run_until ([&] { return shows (first_context, first, state, email) && shows (second_context, second, state, email); });
    };
    ASSERT_TRUE (both_show (ONBOARDING_WELCOME, ""));

    // The second one is half-way through signing in; both are signed in by the stored session.
    second_context.set_current_state (ONBOARDING_SIGN_IN_CODE);
    ASSERT_TRUE (test::store_session_elsewhere (test::session_text ("tok-1", "ann@example.com", "beta")));
    ASSERT_TRUE (both_show (MAIN_VIEW, "ann@example.com"));
    expect_signed_in_view (first_context, first);
    expect_signed_in_view (second_context, second);
    EXPECT_EQ (log.count_starting_with ("[auth] following the stored session: signed in as ann@example.com (role=beta)"), 2);

    // A view opened later resumes it and has its token checked.
    {
        APP_CONTEXT_T later_context { server.link() };
        MVP_VIEW_COMPONENT_T later (&later_context);
        expect_signed_in_view (later_context, later);
        ASSERT_TRUE (server.wait_for_request());
        EXPECT_EQ (server.received(), std::vector<std::string> { "/launch/verify-token?token=tok-1" });
    }

    // Another user's sign-in replaces it.
    ASSERT_TRUE (test::store_session_elsewhere (test::session_text ("tok-2", "bob@example.com", "admin")));
    ASSERT_TRUE (both_show (MAIN_VIEW, "bob@example.com"));
    EXPECT_EQ (first_context.user_role, "admin");

    // Deleted elsewhere (its token refused there): the open views stay signed in, a view opened
    // later starts afresh. A session stored expired signs nobody in either.
    session_file().deleteFile();
    {
        APP_CONTEXT_T later_context { server.link() };
        MVP_VIEW_COMPONENT_T later (&later_context);
        EXPECT_EQ (later_context.current_state.load(), ONBOARDING_WELCOME);

        const auto past = juce::Time (juce::Time::currentTimeMillis() - 60000).toISO8601 (true);
        ASSERT_TRUE (test::store_session_elsewhere ("{\"access_token\":\"tok-3\",\"user_email\":\"cat@example.com\",\"expires_at_iso\":\"" + past + "\"}"));
        EXPECT_FALSE (test::run_until ([&] { return later_context.current_state.load() != ONBOARDING_WELCOME; }, 1500));
    }
    EXPECT_TRUE (shows (first_context, first, MAIN_VIEW, "bob@example.com"));
    EXPECT_TRUE (first_context.signed_in.load() && second_context.signed_in.load());
}

// A view may open before the session's folder exists (a plug-in in a host leaves no trace until a
// sign-in is stored), and the folder may come and go while it is open: the view still follows the
// session stored in it, however the folder is made.
TEST_F (SESSION_RESUME, OpenViewsFollowASessionStoredInAFolderMadeAfterTheyOpened)
{
    TOKEN_CHECK_SERVER_T server (200);
    ASSERT_TRUE (server.bound);
    const auto store_elsewhere = [] (const char* email) { return test::store_session_elsewhere (test::session_text ("tok", email, "beta")); };

    struct CASE_T
    {
        const char* what;
        // Run with the view open, the session's folder not there; the session stored is `email`'s.
        std::function<bool (const test::TEMP_HOME_T&, const char* email)> store;
    };
    const CASE_T cases[] = {
        { "folders and file made at once", [&] (const test::TEMP_HOME_T&, const char* email) { return store_elsewhere (email); } },
        { "one folder at a time",
          [&] (const test::TEMP_HOME_T& in, const char* email) {
              in.config_folder().createDirectory();
              test::drain_messages();
              existing_session_file().getParentDirectory().createDirectory();
              test::drain_messages();
              return store_elsewhere (email);
          } },
        { "a folder holding the session renamed into place",
          [&] (const test::TEMP_HOME_T& in, const char* email) {
              const auto made_aside = in.config_folder().getChildFile ("made-aside");
              return made_aside.createDirectory().wasOk()
                  && made_aside.getChildFile (existing_session_file().getFileName()).replaceWithText (test::session_text ("tok", email, "beta"))
                  && made_aside.moveFileTo (existing_session_file().getParentDirectory());
          } },
        { "the folder deleted and made again",
          [&] (const test::TEMP_HOME_T&, const char* email) {
              if (! test::store_session_elsewhere ("[]"))
                  return false;

              test::drain_messages();
              existing_session_file().getParentDirectory().deleteRecursively();
              test::drain_messages();
              return store_elsewhere (email);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const test::TEMP_HOME_T case_home;
        const auto email = juce::String (c.what).removeCharacters (" ") + "@example.com";
        APP_CONTEXT_T context { server.link() };
        MVP_VIEW_COMPONENT_T view (&context);
        ASSERT_EQ (context.current_state.load(), ONBOARDING_WELCOME);
        ASSERT_FALSE (existing_session_file().getParentDirectory().exists());

        ASSERT_TRUE (c.store (case_home, email.toRawUTF8()));
        EXPECT_TRUE (test::run_until ([&] {
            const juce::ScopedLock hold (context.lock);
            return context.current_state.load() == MAIN_VIEW && context.user_email == email;
        }));
    }
}
} // namespace sonvella
