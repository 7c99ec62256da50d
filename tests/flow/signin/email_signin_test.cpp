/*
 * Tests the e-mail code sign-in as a user drives it: type fills a text input and press dispatches
 * a trigger on the context `active` points at, while answer_with scripts the loopback backend's
 * replies. A send posts the address to request-code and stores the returned challenge token. A
 * verify posts address, code and token to verify-code and stores the returned token and role as a
 * session. The state changes at once on press, and the reply is handled later. So each test waits
 * with wait_for_line or run_until, or flushes with drain_messages, before it checks the context,
 * the server's requests, the stored session or the alert shown.
 */
#include "flow/signin/email_signin.h"

#include "base/app_constants.h"
#include "flow/signin/signin_fixture.h"
#include "support/fake_browser.h"

namespace sonvella
{
namespace
{

// Each test starts on the e-mail screen against the fixture's loopback server, and the helpers
// below set up what earlier screens would have left.
class EMAIL_SIGNIN : public test::SIGNIN_FIXTURE_T
{
protected:
    // Reaches the e-mail screen the way a user does.
    void SetUp() override
    {
        // The base set-up runs first and the state is then overwritten, so every test begins on
        // the e-mail screen.
        SIGNIN_FIXTURE_T::SetUp();
        context.current_state = ONBOARDING_SIGN_IN_EMAIL;
    }

    // The code screen as a code request for ada@example.com leaves it: the address and the
    // challenge "ch-1" in the context.
    void go_to_the_code_screen()
    {
        {
            // The address and challenge are written under the context's lock, as every read of
            // them in these tests is.
            const juce::ScopedLock hold (context.lock);
            context.user_email = "ada@example.com";
            context.challenge_token = "ch-1";
        }
        context.current_state = ONBOARDING_SIGN_IN_CODE;
    }

    // A backend that issues `challenge` for every code request and accepts "123456".
    void answer_as_backend (const std::string& challenge = "ch-1")
    {
        // The challenge is captured by value because the handler runs on the server's side after
        // this call returns. Verify accepts only a body holding the exact text `"code": "123456"`,
        // spacing included, and any other code gets 401 invalid_code.
        answer_with ([challenge] (const test::RECEIVED_REQUEST_T& request) {
            if (request.path == "/launch/auth/request-code")
                return json_reply (200, "{\"challenge_token\":\"" + challenge + "\"}");

            if (request.path == "/launch/auth/verify-code")
                return request.body.find (R"("code": "123456")") != std::string::npos
                    ? json_reply (200, "{\"token\":\"tok-9\",\"role\":\"artist\"}")
                    : json_reply (401, "{\"error\":\"invalid_code\",\"message\":\"Wrong code\"}");

            // Any other path gets 404, so a request to an unexpected endpoint shows up as a
            // failure.
            return json_reply (404, "{}");
        });
    }
};

// Built from UTF-8 bytes, so the log lines compared below match the program's text byte for byte.
const auto DASH = juce::String::fromUTF8 ("\xe2\x80\x94");
} // namespace

TEST_F (EMAIL_SIGNIN, CodeByEmailSignsInAndStoresTheSessionForADay)
{
    answer_as_backend();

    // The surrounding spaces and tab are trimmed before sending: the request body checked below
    // holds the bare address.
    type ("email", "  ada@example.com \t");
    press ("send_code_button_click");
    // The code screen shows at once, before the reply.
    EXPECT_EQ (state(), ONBOARDING_SIGN_IN_CODE);
    // The view's line is written at the press itself, before any reply, so it can be counted right
    // away.
    EXPECT_EQ (log.count_starting_with ("[VIEW_SM] send_code -> request_code for ada@example.com"), 1);

    // Only once the reply handler has logged are the request body and the context worth checking.
    ASSERT_TRUE (wait_for_line ("[auth] challenge_token issued; advancing to SIGN_IN_CODE"));
    EXPECT_EQ (server.requests().at (0).body, R"({"email": "ada@example.com"})");
    {
        const juce::ScopedLock hold (context.lock);
        EXPECT_EQ (context.user_email, "ada@example.com");
        EXPECT_EQ (context.challenge_token, "ch-1");
    }

    // The code is trimmed too, or " 123456 " would fail the six-digit rule and never be sent.
    type ("code", " 123456 ");
    press ("verify_code_button_click");
    // The main view shows at once, while the code is still being checked.
    EXPECT_EQ (state(), MAIN_VIEW);
    EXPECT_EQ (log.count_starting_with ("[VIEW_SM] verify_code -> POST /verify-code"), 1);

    // Taken before the wait, so the expiry must fall within a minute of before + 86,400,000 ms, a
    // day later.
    const auto before = juce::Time::currentTimeMillis();
    ASSERT_TRUE (wait_for_line ("[auth] signed in as ada@example.com role=artist -> MAIN_VIEW"));
    EXPECT_EQ (server.requests().at (1).body, R"({"email": "ada@example.com", "code": "123456", "challenge_token": "ch-1"})");
    EXPECT_TRUE (context.signed_in.load());
    EXPECT_EQ (state(), MAIN_VIEW);

    const auto session = stored_session();
    EXPECT_EQ (session.access_token, "tok-9");
    EXPECT_EQ (session.user_email, "ada@example.com");
    EXPECT_EQ (session.user_role, "artist");
    EXPECT_NEAR ((double) session.expires_at, (double) (before + 24LL * 3600 * 1000), 60 * 1000.0);
}

TEST_F (EMAIL_SIGNIN, AddressesWithoutAnAtSignNeverReachTheBackend)
{
    answer_as_backend();
    const auto blocked = "[VIEW_SM] send_code blocked " + DASH + " invalid email";

    // Never typed anything: no "email" entry at all.
    press ("send_code_button_click");

    for (const auto* address : { "", "   ", "ada.example.com" })
    {
        type ("email", address);
        press ("send_code_button_click");
    }

    // Four blocked presses: the one with no entry, "", "   " (blank once trimmed) and
    // "ada.example.com" (no @).
    EXPECT_EQ (log.count_starting_with (blocked), 4);
    EXPECT_EQ (state(), ONBOARDING_SIGN_IN_EMAIL);

    // A lone "@" is an address as far as the program is concerned; the backend decides.
    type ("email", "@");
    press ("send_code_button_click");
    EXPECT_EQ (state(), ONBOARDING_SIGN_IN_CODE);
    // After the request arrives, draining messages lets any further send show up, so exactly one
    // request came from all five presses.
    ASSERT_TRUE (server.wait_for_requests (1));
    test::drain_messages();
    EXPECT_EQ (server.requests().size(), 1u);
    EXPECT_EQ (server.requests().at (0).body, R"({"email": "@"})");
}

TEST_F (EMAIL_SIGNIN, NotInvitedAnswersShowTheNotInvitedScreen)
{
    struct CASE_T
    {
        int status;
        std::string body;
    };

    // A 403 leads to the not-invited screen whatever its body, even empty or not JSON, while a 400
    // does so through its not_invited error.
    for (const auto& answer : { CASE_T { 403, "" }, CASE_T { 403, "not json" }, CASE_T { 400, "{\"error\":\"not_invited\"}" } })
    {
        SCOPED_TRACE (answer.status);
        answer_with ([answer] (const auto&) { return json_reply (answer.status, answer.body); });
        // Reset each round, since the previous round left the view on the not-invited screen.
        context.current_state = ONBOARDING_SIGN_IN_EMAIL;
        // Counted first, so the wait below needs one line more than earlier rounds wrote.
        const auto before = log.count_starting_with ("[auth] bob@example.com not invited -> NOT_INVITED");

        type ("email", "bob@example.com");
        press ("send_code_button_click");
        ASSERT_TRUE (wait_for_line ("[auth] bob@example.com not invited -> NOT_INVITED", before + 1));
        EXPECT_EQ (state(), ONBOARDING_NOT_INVITED);
    }
}

TEST_F (EMAIL_SIGNIN, UnreachableBackendLeavesTheCodeScreenWithoutAChallenge)
{
    // Nothing listens on the closed port, so the request fails with no HTTP status, logged as
    // network_error (http 0).
    APP_CONTEXT_T unreachable { BACKEND_LINK_T { AUTH_API_T { "http://127.0.0.1:" + juce::String (test::LOOPBACK_SERVER_T::closed_port()) } } };
    unreachable.current_state = ONBOARDING_SIGN_IN_EMAIL;
    // type and press now act on this context, and the fixture's own is left untouched.
    active = &unreachable;

    type ("email", "ada@example.com");
    press ("send_code_button_click");
    ASSERT_TRUE (wait_for_line ("[auth] request_code failed: network_error (http 0)"));
    // The view had already moved on at the press, and a failed request does not move it back.
    EXPECT_EQ (state(), ONBOARDING_SIGN_IN_CODE);

    // Without a challenge token the code cannot be checked: back to the e-mail screen.
    type ("code", "123456");
    // The failed send stored no challenge token, so verify is blocked and returns to the e-mail
    // screen.
    press ("verify_code_button_click");
    EXPECT_EQ (log.count_starting_with ("[VIEW_SM] verify_code blocked " + DASH + " missing email/challenge"), 1);
    EXPECT_EQ (state(), ONBOARDING_SIGN_IN_EMAIL);

    // Another failure (a server error) also keeps the view where it is.
    active = &context;
    answer_with ([] (const auto&) { return json_reply (500, "{\"error\":\"overloaded\"}"); });
    type ("email", "ada@example.com");
    // Set after typing, so the send is pressed from the code screen and the test checks it stays
    // there.
    context.current_state = ONBOARDING_SIGN_IN_CODE;
    press ("send_code_button_click");
    ASSERT_TRUE (wait_for_line ("[auth] request_code failed: overloaded (http 500)"));
    EXPECT_EQ (state(), ONBOARDING_SIGN_IN_CODE);
}

TEST_F (EMAIL_SIGNIN, OnlySixDigitsAreSentAsACode)
{
    answer_as_backend();
    go_to_the_code_screen();

    // Five or seven digits, a letter, an inner space, nothing at all, and six digits outside ASCII
    // are all refused.
    for (const auto* code : { "12345", "1234567", "12345a", "12 456", "", "１２３４５６" })
    {
        SCOPED_TRACE (code);
        // Reset each round so every press starts from the code screen.
        context.current_state = ONBOARDING_SIGN_IN_CODE;
        type ("code", juce::String::fromUTF8 (code));
        press ("verify_code_button_click");
        EXPECT_EQ (state(), ONBOARDING_SIGN_IN_CODE);
    }

    EXPECT_EQ (log.count_starting_with ("[VIEW_SM] verify_code blocked " + DASH + " code must be 6 digits"), 6);
    // Drained so any request a press might have started would reach the server before the check
    // that none did.
    test::drain_messages();
    EXPECT_TRUE (server.requests().empty());
}

TEST_F (EMAIL_SIGNIN, ACodeThatSignsNobodyInLeadsBackToTheCodeScreenAndSaysWhy)
{
    // A role of 70,000 bytes: the session file would be larger than the reader takes, so the next
    // start would find no session and the user would be signed out without a word.
    const auto huge_role = std::string (70000, 'r');

    struct CASE_T
    {
        const char* name;
        test::REPLY_T reply;
        juce::String log_line;
        juce::String title;
        juce::String message;
    };

    const CASE_T cases[] = {
        { "a wrong code", json_reply (401, R"({"error":"invalid_code","message":"Wrong code"})"), "[auth] verify_code failed: invalid_code",
          "Code not accepted", "That is not the code we sent. Check the e-mail and enter the code again." },
        { "an expired challenge", json_reply (401, R"({"error":"invalid_challenge","message":"Ask for a new code."})"),
          "[auth] verify_code failed: invalid_challenge", "Code not accepted", "That code has expired. Press \"Resend code\" for a new one." },
        { "another refusal", json_reply (429, R"({"error":"rate_limited"})"), "[auth] verify_code failed: rate_limited",
          "Code not accepted", "The code was refused (rate_limited). Press \"Resend code\" for a new one." },
        { "a server error", json_reply (503, "{}"), "[auth] verify_code failed: http_503",
          "Sign in unavailable", "Couldn't reach Sonvella servers (http_503). Check your network and try again in a minute." },
        { "no token", json_reply (200, R"({"role":"artist"})"), "[auth] verify_code response missing token",
          "Sign in unavailable", "Sonvella servers accepted the code but sent no session. Try again in a minute." },
        { "a session too large to store", json_reply (200, R"({"token":"tok-9","role":")" + huge_role + R"("})"),
          "[auth] session not stored, sign-in refused: role of 70000 bytes is longer than 1024",
          "Sign in unavailable", "Sonvella servers sent a session this computer cannot keep. Try again in a minute." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case's reply is copied into the handler, so it outlives the loop's reference.
        answer_with ([reply = c.reply] (const auto&) { return reply; });
        // Cleared so the counts below see only this case's lines.
        log.clear();
        go_to_the_code_screen();

        type ("code", "123456");
        press ("verify_code_button_click");
        // The main view shows at once, before the reply ...
        EXPECT_EQ (state(), MAIN_VIEW);
        ASSERT_TRUE (wait_for_line (c.log_line));

        // ... and the reply takes the user back to the code screen, told why.
        ASSERT_TRUE (test::run_until ([] { return find_alert() != nullptr; }));
        EXPECT_EQ (state(), ONBOARDING_SIGN_IN_CODE);
        EXPECT_EQ (log.count_starting_with ("[VIEW_SM] verify_code not accepted -> SIGN_IN_CODE"), 1);
        EXPECT_EQ (find_alert()->getName(), c.title);
        // The description is the title, ". ", then the case's message.
        EXPECT_EQ (find_alert()->getDescription(), c.title + ". " + c.message);
        EXPECT_EQ (find_alert()->getNumButtons(), 1);

        EXPECT_EQ (log.count_starting_with ("[auth] signed in as"), 0);
        EXPECT_FALSE (context.signed_in.load());
        // No session is written for any refusal, not even for the 200 replies.
        EXPECT_FALSE (session_file().exists());
        {
            const juce::ScopedLock hold (context.lock);
            EXPECT_TRUE (context.user_role.isEmpty());
        }

        // Dismissed and awaited, so the next case's find_alert can only see that case's own alert.
        find_alert()->exitModalState (1);
        ASSERT_TRUE (test::run_until ([] { return find_alert() == nullptr; }));
    }
}

TEST_F (EMAIL_SIGNIN, ARefusedCodeLeavesASignInMadeMeanwhileAlone)
{
    answer_with ([] (const auto&) { return json_reply (401, R"({"error":"invalid_code"})"); });
    go_to_the_code_screen();

    type ("code", "123456");
    press ("verify_code_button_click");
    // Google sign-in finished before the code's reply came.
    context.signed_in = true;
    ASSERT_TRUE (wait_for_line ("[auth] verify_code failed: invalid_code"));
    // Drained so the reply handler has run before the view and alert are checked.
    test::drain_messages();

    EXPECT_EQ (state(), MAIN_VIEW);
    EXPECT_EQ (find_alert(), nullptr);
    EXPECT_EQ (log.count_starting_with ("[VIEW_SM] verify_code not accepted"), 0);
}

TEST_F (EMAIL_SIGNIN, ResendReplacesOnlyTheChallengeToken)
{
    answer_as_backend ("ch-1");
    type ("email", "ada@example.com");
    press ("send_code_button_click");
    ASSERT_TRUE (wait_for_line ("[auth] challenge_token issued"));

    answer_as_backend ("ch-2");
    // The typed address differs on purpose: resend uses the address kept in the context, not the
    // input.
    type ("email", "someone.else@example.com");
    press ("resend_code_button_click");
    EXPECT_EQ (log.count_starting_with ("[VIEW_SM] resend_code -> request_code for ada@example.com"), 1);
    ASSERT_TRUE (wait_for_line ("[auth] resend ok " + DASH + " new challenge_token stored"));
    EXPECT_EQ (state(), ONBOARDING_SIGN_IN_CODE);
    EXPECT_EQ (server.requests().at (1).body, R"({"email": "ada@example.com"})");

    const juce::ScopedLock hold (context.lock);
    EXPECT_EQ (context.user_email, "ada@example.com");
    // The address stays as it was and only the challenge changes, from ch-1 to ch-2.
    EXPECT_EQ (context.challenge_token, "ch-2");
}

TEST_F (EMAIL_SIGNIN, ResendFailuresAndAMissingAddress)
{
    context.current_state = ONBOARDING_SIGN_IN_CODE;
    // With no address in the context, resend is blocked and the view returns to the e-mail screen.
    press ("resend_code_button_click");
    EXPECT_EQ (log.count_starting_with ("[VIEW_SM] resend_code blocked " + DASH + " no email in context"), 1);
    EXPECT_EQ (state(), ONBOARDING_SIGN_IN_EMAIL);

    // A not-invited answer to a resend is just a failure: the view stays.
    answer_with ([] (const auto&) { return json_reply (403, "{\"error\":\"not_invited\"}"); });
    go_to_the_code_screen();
    press ("resend_code_button_click");
    ASSERT_TRUE (wait_for_line ("[auth] resend failed: not_invited"));
    EXPECT_EQ (state(), ONBOARDING_SIGN_IN_CODE);

    const juce::ScopedLock hold (context.lock);
    // The failed resend leaves the challenge that go_to_the_code_screen stored.
    EXPECT_EQ (context.challenge_token, "ch-1");
}

TEST_F (EMAIL_SIGNIN, RepliesForAContextThatIsGoneAreDropped)
{
    answer_as_backend();
    // A context of its own, never made active, so type and press cannot reach it.
    auto doomed = std::make_unique<APP_CONTEXT_T> (server_link());
    doomed->current_state = ONBOARDING_SIGN_IN_EMAIL;
    {
        const juce::ScopedLock hold (doomed->lock);
        // Written directly, under the lock, because type only fills the active context's inputs.
        doomed->text_inputs["email"] = "ada@example.com";
    }

    dispatch_trigger ("send_code_button_click", doomed.get());
    // Destroyed while its request is still in flight.
    doomed.reset();

    ASSERT_TRUE (server.wait_for_requests (1));
    test::drain_messages();
    // The reply reached nobody: no handler line.
    EXPECT_TRUE (test::run_until ([&] { return log.count_starting_with ("[auth] POST ") == 2; }));
    test::drain_messages();
    EXPECT_EQ (log.count_starting_with ("[auth] challenge_token"), 0);
}

// The backend actions run for their trigger in every state, not only on their own screens: what
// they do when dispatched elsewhere (the main view of a signed-in user here), each from a fresh
// context.
TEST_F (EMAIL_SIGNIN, BackendActionsDispatchedOutsideTheirScreens)
{
    answer_as_backend ("ch-away");

    struct ROW_T
    {
        const char* name;
        const char* trigger;
        const char* email_input;
        const char* code_input;
        // What the context already holds.
        const char* user_email;
        const char* challenge;
        juce::String line;
        // The state right after the dispatch, and once the reply (if any) is in.
        int32_t state;
        int32_t state_after_reply;
        const char* request_path;
        // The reply handler's line, when a request was sent.
        juce::String reply_line;
    };

    const ROW_T rows[] = {
        { "send code refused", "send_code_button_click", "not-an-address", "", "", "", "[VIEW_SM] send_code blocked " + DASH + " invalid email", ONBOARDING_SIGN_IN_EMAIL, ONBOARDING_SIGN_IN_EMAIL, nullptr, {} },
        { "send code accepted", "send_code_button_click", "ada@example.com", "", "", "",
          "[VIEW_SM] send_code -> request_code for ada@example.com", MAIN_VIEW, ONBOARDING_SIGN_IN_CODE, "/launch/auth/request-code",
          "[auth] challenge_token issued; advancing to SIGN_IN_CODE" },
        { "verify without a challenge", "verify_code_button_click", "", "123456", "ada@example.com", "", "[VIEW_SM] verify_code blocked " + DASH + " missing email/challenge", ONBOARDING_SIGN_IN_EMAIL, ONBOARDING_SIGN_IN_EMAIL, nullptr, {} },
        { "verify a code that is not six digits", "verify_code_button_click", "", "12345", "ada@example.com", "ch-1", "[VIEW_SM] verify_code blocked " + DASH + " code must be 6 digits", ONBOARDING_SIGN_IN_CODE, ONBOARDING_SIGN_IN_CODE, nullptr, {} },
        { "resend without an address", "resend_code_button_click", "", "", "", "", "[VIEW_SM] resend_code blocked " + DASH + " no email in context", ONBOARDING_SIGN_IN_EMAIL, ONBOARDING_SIGN_IN_EMAIL, nullptr, {} },
        { "resend with an address", "resend_code_button_click", "", "", "ada@example.com", "ch-1",
          "[VIEW_SM] resend_code -> request_code for ada@example.com", MAIN_VIEW, MAIN_VIEW, "/launch/auth/request-code",
          "[auth] resend ok " + DASH + " new challenge_token stored" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // A fresh context for each row, so no row sees what another stored.
        APP_CONTEXT_T away { server_link() };
        active = &away;
        away.current_state = MAIN_VIEW;
        // Every row starts as a signed-in user on the main view.
        away.signed_in = true;
        type ("email", row.email_input);
        type ("code", row.code_input);
        {
            const juce::ScopedLock hold (away.lock);
            away.user_email = row.user_email;
            away.challenge_token = row.challenge;
        }

        const auto requests_before = server.requests().size();
        log.clear();
        press (row.trigger);

        // The request's own lines may come in meanwhile, from its thread.
        EXPECT_EQ (log.lines_starting_with ("[VIEW_SM] "), juce::StringArray (row.line));
        // A successful send leaves the main view at the press and reaches the code screen only
        // through its reply, while a resend leaves the view where it is.
        EXPECT_EQ (state(), row.state);

        if (row.request_path != nullptr)
        {
            ASSERT_TRUE (server.wait_for_requests (requests_before + 1));
            EXPECT_EQ (server.requests().back().path, row.request_path);
            ASSERT_TRUE (wait_for_line (row.reply_line));
        }

        test::drain_messages();
        EXPECT_EQ (state(), row.state_after_reply);
        // A blocked action sends nothing, and an accepted one sends exactly one request.
        EXPECT_EQ (server.requests().size(), requests_before + (row.request_path != nullptr ? 1u : 0u));
        // A signed-in user stays signed in whatever the sign-in screens' buttons do.
        EXPECT_TRUE (away.signed_in.load());
    }

    // Each row's `away` is destroyed when its row ends, so `active` is pointed back at the
    // fixture's context.
    active = &context;
}

TEST_F (EMAIL_SIGNIN, WebsiteLinksOpenTheirPagesAndChangeNothing)
{
    test::FAKE_BROWSER_T browser;
    const juce::String website (WEBSITE_URL);
    // The host name alone: no scheme, port or path.
    const auto host = website.fromFirstOccurrenceOf ("://", false, false)
                          .upToFirstOccurrenceOf ("/", false, false)
                          .upToFirstOccurrenceOf (":", false, false);

    struct ROW_T
    {
        const char* trigger;
        int32_t state;
        // The one line written, or none.
        juce::StringArray lines;
        juce::String address;
    };

    // Only the waitlist button writes a line, naming the bare host, while the two links open the
    // site's pages and log nothing.
    const ROW_T rows[] = {
        { "join_waitlist_button_click", ONBOARDING_NOT_INVITED, { "[VIEW_SM] join_waitlist -> opening " + host }, website },
        { "open_privacy_link_button_click", ONBOARDING_AGREEMENTS, {}, website + "/privacy" },
        { "open_terms_link_button_click", ONBOARDING_AGREEMENTS, {}, website + "/support" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.trigger);
        // Counted before the press, so index `opened` is the page this row opened.
        const auto opened = browser.opened().size();
        context.current_state = row.state;
        log.clear();

        press (row.trigger);

        EXPECT_EQ (log.lines(), row.lines);
        EXPECT_EQ (state(), row.state);
        ASSERT_TRUE (browser.wait_for_opened (opened + 1));
        EXPECT_EQ (browser.opened()[opened], row.address);
    }

    // None of these buttons sends a request to the backend.
    EXPECT_TRUE (server.requests().empty());
}
} // namespace sonvella
