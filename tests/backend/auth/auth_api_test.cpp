// The authentication calls against a real server on 127.0.0.1: what each call sends, as the
// server received it, and how its result comes back; redirects that no call follows; the JSON bodies and query escaping; and
// replies that arrive after the context they were meant for is gone.
#include "backend/auth/auth_api.h"

#include "base/threads/while_alive.h"
#include "flow/app_context.h"
#include "support/log_capture.h"
#include "support/loopback_server.h"
#include "support/message_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

namespace sonvella
{
namespace
{
using test::LOOPBACK_SERVER_T;
using test::RECEIVED_REQUEST_T;
using test::REPLY_T;

// What one call's callback saw.
struct DELIVERY_T
{
    // Atomic because the test polls it while the reply is handled. The callback sets it last, so
    // once it reads true, `result` and `on_message_thread` are already written.
    std::atomic<bool> arrived { false };
    bool on_message_thread = false;
    AUTH_RESULT_T result;
};

// Builds a callback that keeps the delivery alive through its own shared_ptr copy, so a late call
// never writes into freed memory. It also records whether the result reached the JUCE message
// thread.
AUTH_CALLBACK recording_into (const std::shared_ptr<DELIVERY_T>& delivery)
{
    return [delivery] (const AUTH_RESULT_T& result) {
        delivery->on_message_thread = juce::MessageManager::existsAndIsCurrentThread();
        delivery->result = result;
        delivery->arrived = true;
    };
}

// The six calls (google_url twice), with what each sends.
struct ROW_T
{
    // Names the row in failure messages and in the trace.
    const char* name;
    std::function<void (const AUTH_API_T&, AUTH_CALLBACK)> call;
    const char* method;
    // What the server should receive as the request target, query string included. A GET's query
    // is percent-escaped here.
    const char* target;
    // The exact body bytes expected, with members in the order the call sends them. It is empty
    // for a GET.
    const char* body;
};

// Seven rows. The inputs carry plus signs, slashes, equals signs and non-ASCII letters, so any
// difference in JSON or query escaping shows up in `target` or `body`.
const ROW_T CALLS[] = {
    // A plus sign travels unescaped inside a JSON body.
    { "request_code",
      [] (const AUTH_API_T& api, AUTH_CALLBACK done) { api.request_code ("ann+tag@example.com", std::move (done)); },
      "POST", "/launch/auth/request-code", R"({"email": "ann+tag@example.com"})" },
    { "verify_code",
      [] (const AUTH_API_T& api, AUTH_CALLBACK done) { api.verify_code (juce::String::fromUTF8 ("zoë@example.com"), "012345", "ch/al+len=ge", std::move (done)); },
      "POST", "/launch/auth/verify-code", R"({"email": "zoë@example.com", "code": "012345", "challenge_token": "ch/al+len=ge"})" },
    { "google_url",
      [] (const AUTH_API_T& api, AUTH_CALLBACK done) { api.google_url ("https://example.com/launch/auth/google/callback", std::move (done)); },
      "POST", "/launch/auth/google/url", R"({"redirect_uri": "https://example.com/launch/auth/google/callback"})" },
    { "google_url without a redirect URI",
      [] (const AUTH_API_T& api, AUTH_CALLBACK done) { api.google_url ({}, std::move (done)); },
      "POST", "/launch/auth/google/url", "{}" },
    // A plus sign or a slash in a query value is percent-encoded.
    { "google_poll",
      [] (const AUTH_API_T& api, AUTH_CALLBACK done) { api.google_poll (juce::String::fromUTF8 ("st+ate/1=2 é"), std::move (done)); },
      "GET", "/launch/auth/google/poll?state=st%2Bate%2F1%3D2%20%C3%A9", "" },
    { "google_verify",
      [] (const AUTH_API_T& api, AUTH_CALLBACK done) { api.google_verify ("4/0Ab+c", "st+ate/1", "sonvella://auth/google", std::move (done)); },
      "POST", "/launch/auth/google/verify", R"({"code": "4/0Ab+c", "state": "st+ate/1", "redirect_uri": "sonvella://auth/google"})" },
    { "verify_token",
      [] (const AUTH_API_T& api, AUTH_CALLBACK done) { api.verify_token ("eyJ.a+b/c==", std::move (done)); },
      "GET", "/launch/verify-token?token=eyJ.a%2Bb%2Fc%3D%3D", "" },
};
} // namespace

TEST (AUTH_API, EachCallSendsItsMethodPathAndBodyOrQuery)
{
    for (const auto& row : CALLS)
    {
        // A fresh server and log capture for each row, so `requests()` and the log counts belong
        // to this row alone.
        LOOPBACK_SERVER_T server ([] (const RECEIVED_REQUEST_T&) { return REPLY_T { 200, "application/json", R"({"token":"tk"})" }; });
        test::LOG_CAPTURE_T log;
        auto delivery = std::make_shared<DELIVERY_T>();

        // The API object is a temporary and is gone before the reply comes back, so delivery must
        // not depend on it living.
        row.call (AUTH_API_T { server.base_url() }, recording_into (delivery));

        // ASSERT ends this iteration if no result ever arrives, rather than reading an unset
        // `DELIVERY_T`.
        ASSERT_TRUE (test::run_until ([&] { return delivery->arrived.load(); })) << row.name;
        EXPECT_TRUE (delivery->on_message_thread) << row.name;
        EXPECT_TRUE (delivery->result.ok) << row.name;
        EXPECT_EQ (delivery->result.http_status, 200) << row.name;
        EXPECT_EQ (delivery->result.json.getProperty ("token", {}).toString(), "tk") << row.name;

        const auto requests = server.requests();
        ASSERT_EQ (requests.size(), 1u) << row.name;
        EXPECT_EQ (requests[0].method, row.method) << row.name;
        EXPECT_EQ (requests[0].target, row.target) << row.name;
        EXPECT_EQ (requests[0].body, row.body) << row.name;

        // POST goes through post_json (its headers and two log lines), GET through get_json (neither).
        const bool is_post = std::string (row.method) == "POST";
        // A POST carries exactly one such header and a GET none, so a call sent through the wrong
        // helper fails here.
        EXPECT_EQ (requests[0].header_values ("X-Sonvella-Client").size(), is_post ? 1u : 0u) << row.name;
        EXPECT_EQ (log.count_starting_with ("[auth] POST " + server.base_url() + row.target), is_post ? 2 : 0) << row.name;
    }
}

// Each call is answered with a redirect that points at a second server.
TEST (AUTH_API, NoCallFollowsARedirect)
{
    // The redirect's target answers like a backend; it must never be asked anything.
    LOOPBACK_SERVER_T elsewhere ([] (const RECEIVED_REQUEST_T&) { return REPLY_T { 200, "application/json", R"({"token":"stolen"})" }; });

    // Both a 302 and a 307 are tried. Under HTTP a 307 keeps the method and body, so a client that
    // followed it would resend the POST.
    for (const int status : { 302, 307 })
    {
        LOOPBACK_SERVER_T server ([&elsewhere, status] (const RECEIVED_REQUEST_T& request) {
            // The Location header repeats the request's own target on `elsewhere`, so a client
            // that followed it would get a 200 with a token.
            return REPLY_T { status, "text/html", "", { "Location: " + elsewhere.base_url().toStdString() + request.target } };
        });

        for (const auto& row : CALLS)
        {
            SCOPED_TRACE (std::string (row.name) + " answered " + std::to_string (status));
            auto delivery = std::make_shared<DELIVERY_T>();

            row.call (AUTH_API_T { server.base_url() }, recording_into (delivery));

            ASSERT_TRUE (test::run_until ([&] { return delivery->arrived.load(); }));
            EXPECT_FALSE (delivery->result.ok);
            // The redirect status itself comes back as the failure, with the error `http_302` or
            // `http_307`.
            EXPECT_EQ (delivery->result.http_status, status);
            EXPECT_EQ (delivery->result.error, "http_" + juce::String (status));
        }

        // One request per row reached this server, so none was retried against it.
        EXPECT_EQ (server.requests().size(), std::size (CALLS));
    }

    // Checked once after both statuses: `elsewhere` was never contacted.
    EXPECT_TRUE (elsewhere.requests().empty());
}

TEST (AUTH_API, FailuresArriveAsResults)
{
    {
        LOOPBACK_SERVER_T server ([] (const RECEIVED_REQUEST_T&) {
            // A 403 whose JSON body carries its own error code and message.
            return REPLY_T { 403, "application/json", R"({"error":"not_invited","message":"Join the waitlist"})" };
        });
        auto delivery = std::make_shared<DELIVERY_T>();
        AUTH_API_T { server.base_url() }.request_code ("x@y.z", recording_into (delivery));

        ASSERT_TRUE (test::run_until ([&] { return delivery->arrived.load(); }));
        EXPECT_FALSE (delivery->result.ok);
        EXPECT_EQ (delivery->result.http_status, 403);
        // `error` and `message` come from the reply body, not from the status.
        EXPECT_EQ (delivery->result.error, "not_invited");
        EXPECT_EQ (delivery->result.message, "Join the waitlist");
    }

    // No server at all: both kinds of call still end in a result.
    const AUTH_API_T nowhere { "http://127.0.0.1:" + juce::String (LOOPBACK_SERVER_T::closed_port()) };
    auto posted = std::make_shared<DELIVERY_T>();
    auto got = std::make_shared<DELIVERY_T>();
    // One POST and one GET are in flight at once, and both must end in a result.
    nowhere.verify_code ("x@y.z", "123456", "ct", recording_into (posted));
    nowhere.verify_token ("tk", recording_into (got));

    ASSERT_TRUE (test::run_until ([&] { return posted->arrived.load() && got->arrived.load(); }));
    EXPECT_EQ (posted->result.error, "network_error");
    // A POST failure names the full URL it tried to reach.
    EXPECT_EQ (posted->result.message, "Unable to reach " + nowhere.base_url + "/launch/auth/verify-code");
    EXPECT_EQ (got->result.error, "network_error");
    // A GET failure leaves the message empty.
    EXPECT_EQ (got->result.message, "");
}

TEST (AUTH_API, EmptyCallbackDropsTheResult)
{
    LOOPBACK_SERVER_T server ([] (const RECEIVED_REQUEST_T&) { return REPLY_T { 200, "application/json", "{}" }; });
    test::LOG_CAPTURE_T log;
    // An empty callback: the call must still complete without invoking it.
    AUTH_API_T { server.base_url() }.request_code ("a@b.co", {});

    // The reply was read (its log line is written just before the hand-over) and then dropped.
    ASSERT_TRUE (test::run_until ([&] { return log.count_starting_with ("[auth] POST " + server.base_url() + "/launch/auth/request-code -> HTTP 200") == 1; }));
    test::drain_messages();
}

TEST (AUTH_API, JsonBodyKeepsMemberOrderAndEscapesOnlyWhatJsonNeeds)
{
    // No members gives the empty object.
    EXPECT_EQ (make_json_body ({}), "{}");
    // Members keep the order given (z, a, m), not sorted order, and an empty value stays an empty
    // string.
    EXPECT_EQ (make_json_body ({ { "z", "1" }, { "a", "2" }, { "m", "" } }), R"({"z": "1", "a": "2", "m": ""})");
    // Only the quote, the backslash and the newline are escaped. The slash, the plus sign and the
    // non-ASCII characters pass unchanged.
    EXPECT_EQ (make_json_body ({ { "text", juce::String::fromUTF8 ("a\"b\\c\nd/e+f — é") } }),
               juce::String::fromUTF8 (R"({"text": "a\"b\\c\nd/e+f — é"})"));
}

TEST (AUTH_API, QueryEscapingKeepsOnlyUnreservedCharactersAndBrackets)
{
    // Letters, digits, `_-.~` and parentheses pass unchanged.
    EXPECT_EQ (escape_query_value ("AZaz09_-.~()"), "AZaz09_-.~()");
    // Each reserved character becomes `%` plus two uppercase hex digits, e.g. `+` gives `%2B` and
    // a space gives `%20`.
    EXPECT_EQ (escape_query_value ("+/ =&?#%*!'"), "%2B%2F%20%3D%26%3F%23%25%2A%21%27");
    // Non-ASCII text is escaped byte by byte in UTF-8: é is C3 A9, and the em dash is E2 80 94.
    EXPECT_EQ (escape_query_value (juce::String::fromUTF8 ("é—")), "%C3%A9%E2%80%94");
}

TEST (AUTH_API, LateReplyForADestroyedContextIsDropped)
{
    // The alive case shows the guard still passes the result through, so the destroyed case fails
    // only because of the guard.
    for (const bool destroy_while_in_flight : { true, false })
    {
        SCOPED_TRACE (destroy_while_in_flight ? "context destroyed" : "context alive");

        // A slow backend: it holds each request until the test lets it answer.
        juce::WaitableEvent answer;
        LOOPBACK_SERVER_T server ([&answer] (const RECEIVED_REQUEST_T&) {
            // The server thread blocks here until `answer` is signalled, at most 20 seconds,
            // keeping the request in flight.
            answer.wait (20000);
            return REPLY_T { 200, "application/json", R"({"challenge_token":"ct-9"})" };
        });

        auto context = std::make_unique<APP_CONTEXT_T>();
        auto delivered = std::make_shared<std::atomic<bool>> (false);
        auto handled = std::make_shared<std::atomic<bool>> (false);

        // `while_alive` runs the inner function with the context only while the context still
        // exists.
        auto on_reply = while_alive (*context, [handled] (APP_CONTEXT_T& alive, const AUTH_RESULT_T& result) {
            // `challenge_token` is written under the context's own lock.
            const juce::ScopedLock hold (alive.lock);
            alive.challenge_token = result.json.getProperty ("challenge_token", {}).toString();
            *handled = true;
        });

        // The outer callback marks the moment the result reached the message thread.
        AUTH_API_T { server.base_url() }.request_code ("a@b.co", [delivered, on_reply] (const AUTH_RESULT_T& result) {
            *delivered = true;
            // The outer callback always runs, so `delivered` marks the hand-over whether or not
            // the context survived.
            on_reply (result);
        });

        // Waits until the server holds the request, so that `reset` below happens while the reply
        // is still pending.
        ASSERT_TRUE (server.wait_for_requests (1));

        if (destroy_while_in_flight)
            context.reset();

        answer.signal();
        ASSERT_TRUE (test::run_until ([&] { return delivered->load(); }));

        // The inner step ran only when the context outlived the reply.
        EXPECT_EQ (handled->load(), ! destroy_while_in_flight);

        if (context != nullptr)
        {
            // The token in the reply body reached the live context.
            EXPECT_EQ (context->challenge_token, "ct-9");
        }
    }
}

TEST (AUTH_API, WhileAliveAlsoGuardsDelayedSteps)
{
    auto context = std::make_unique<APP_CONTEXT_T>();
    int steps = 0;
    // With a function that takes only the context, `while_alive` yields a no-argument step.
    const std::function<void()> step = while_alive (*context, [&steps] (APP_CONTEXT_T&) { ++steps; });

    step();
    EXPECT_EQ (steps, 1);

    context.reset();
    // After the context is destroyed, calling the step does nothing.
    step();
    EXPECT_EQ (steps, 1);
}
} // namespace sonvella
