/*
 * Registers the backend's HTTP routes on an httplib server and answers them with JSON for the
 * program and HTML for the browser pages. add wraps each handler so that a failure chosen for its
 * path can answer first or delay the reply. Each handler then bounds its input with members_of or
 * query parameters, asks SIGNIN_STORE_T for an outcome, writes a console line and maps the outcome
 * to a status and body. The e-mail flow is request-code then verify-code. The simulated Google
 * flow is google/url, then the authorize and approve pages, then poll or verify.
 */
#include "routes.h"

#include "client_account.h"
#include "lower_trimmed.h"
#include "pages.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <initializer_list>
#include <map>
#include <optional>
#include <thread>
#include <utility>

namespace dev_backend
{
namespace
{
using JSON_T = nlohmann::ordered_json;

// Bounds of the values a request may carry, in bytes.
constexpr size_t MAX_EMAIL = 254;
constexpr size_t MAX_CODE = 32;
constexpr size_t MAX_KEY = 64; // challenge tokens and states
constexpr size_t MAX_TOKEN = 128;
constexpr size_t MAX_REDIRECT_URI = 2048;

// Dumps compactly with no indentation; ordered_json keeps members in insertion order, so replies
// list their keys as written here.
void reply (httplib::Response& res, int status, const JSON_T& body)
{
    res.status = status;
    // Text that is not UTF-8 (an address from a query, say) is written with replacement characters.
    res.set_content (body.dump (-1, ' ', false, JSON_T::error_handler_t::replace), "application/json");
}

// Every JSON error reply has the same two members, error (a fixed code) and message (text for a
// person).
void fail (httplib::Response& res, int status, const std::string& error, const std::string& message)
{
    reply (res, status, JSON_T { { "error", error }, { "message", message } });
}

void html (httplib::Response& res, int status, const std::string& page)
{
    res.status = status;
    res.set_content (page, "text/html; charset=utf-8");
}

// Tells the client to wait sixty seconds before asking again, alongside the 429.
void rate_limited (httplib::Response& res, const std::string& message)
{
    res.set_header ("Retry-After", "60");
    fail (res, 429, "rate_limited", message);
}

// token and access_token carry the same value. expires_in is the seconds left until expires_at,
// clamped at 0, so a token reaching its expiry before the reply never shows a negative time.
JSON_T signed_in_reply (const SIGNED_IN_T& signed_in)
{
    return JSON_T { { "token", signed_in.token },
                    { "access_token", signed_in.token },
                    { "role", signed_in.issued.role },
                    { "email", signed_in.issued.email },
                    { "expires_in", std::max (0LL, signed_in.issued.expires_at - now_s()) } };
}

// An address with one "@" inside it and no spaces or control characters.
bool is_email (const std::string& email)
{
    const auto at = email.find ('@');

    // Requires 3 to 254 bytes, exactly one '@' that is neither first nor last, and no byte at or
    // below space or equal to DEL. "a@b" passes; "@b.c", "a@" and "a@@b" fail. Bytes above 0x7F
    // are allowed.
    return email.size() >= 3 && email.size() <= MAX_EMAIL && at != std::string::npos && at > 0 && at + 1 < email.size()
        && email.find ('@', at + 1) == std::string::npos
        && std::none_of (email.begin(), email.end(), [] (char c) { return static_cast<unsigned char> (c) <= 0x20 || static_cast<unsigned char> (c) == 0x7f; });
}

// The named string members of the JSON object in the body, each at most its bound in bytes; a
// missing member reads as the empty text. Nothing, after a 400 reply, for any other body.
std::optional<std::map<std::string, std::string>> members_of (const httplib::Request& req, httplib::Response& res,
                                                              std::initializer_list<std::pair<const char*, size_t>> fields)
{
    // Parses without exceptions, so malformed JSON yields a discarded value instead of a throw.
    const auto body = JSON_T::parse (req.body, nullptr, false);

    if (body.is_discarded() || ! body.is_object())
    {
        fail (res, 400, "bad_request", "The body must be a JSON object.");
        return std::nullopt;
    }

    std::map<std::string, std::string> members;

    for (const auto& [name, bound] : fields)
    {
        const auto found = body.find (name);

        if (found == body.end())
        {
            // operator[] inserts an empty string for a missing member, so the handlers' later at()
            // calls on any listed field never throw.
            members[name];
            continue;
        }

        // A number, null, or string over the bound refuses the whole request, naming the member
        // and its bound.
        if (! found->is_string() || found->get_ref<const std::string&>().size() > bound)
        {
            fail (res, 400, "bad_request", std::string (name) + " must be a string of at most " + std::to_string (bound) + " bytes.");
            return std::nullopt;
        }

        members[name] = found->get<std::string>();
    }

    return members;
}
} // namespace

// The store, console and failures are held by reference, so they must outlive these routes and the
// server that calls them. base_url prefixes the authorize link handed to clients.
ROUTES_T::ROUTES_T (SIGNIN_STORE_T& signin_store, CONSOLE_T& console_to_use, FAILURES_T& chosen_failures, std::string url)
    : store (signin_store),
      console (console_to_use),
      failures (chosen_failures),
      base_url (std::move (url))
{
}

// Each path is bound to one method. The same path string is the key under which chosen failures
// are taken.
void ROUTES_T::add_to (httplib::Server& server)
{
    add (server, "POST", "/launch/auth/request-code", &ROUTES_T::request_code);
    add (server, "POST", "/launch/auth/verify-code", &ROUTES_T::verify_code);
    add (server, "POST", "/launch/auth/google/url", &ROUTES_T::google_url);
    add (server, "GET", "/launch/auth/google/poll", &ROUTES_T::google_poll);
    add (server, "POST", "/launch/auth/google/verify", &ROUTES_T::google_verify);
    add (server, "GET", "/launch/verify-token", &ROUTES_T::verify_token);
    add (server, "GET", "/dev/google/authorize", &ROUTES_T::google_consent_page);
    add (server, "GET", "/dev/google/approve", &ROUTES_T::google_approve_page);
    add (server, "GET", "/", &ROUTES_T::front_page);
}

void ROUTES_T::add (httplib::Server& server, const std::string& method, const std::string& path, HANDLER_T handler)
{
    // The lambda copies path and handler and captures this, so the ROUTES_T must outlive the
    // server. The failure check runs before the handler on every request to the path.
    auto route = [this, path, handler] (const httplib::Request& req, httplib::Response& res) {
        if (! answered_by_failure (path, req, res))
            (this->*handler) (req, res);
    };

    if (method == "POST")
        server.Post (path, route);
    else
        server.Get (path, route);
}

// Takes the next chosen failure for the path, if there is one. server_error and not_json answer
// with HTML themselves and return true, so the handler is skipped. slow sleeps on the request's
// thread and returns false, so the normal handler still answers; for example, slow:250 delays the
// reply by 250 ms.
bool ROUTES_T::answered_by_failure (const std::string& path, const httplib::Request& req, httplib::Response& res)
{
    const auto failure = failures.take (path);

    if (! failure)
        return false;

    switch (failure->kind)
    {
        case FAILURE_T::KIND_E::server_error:
            console.line ("fail: " + req.method + " " + path + " answers " + std::to_string (failure->status) + " as chosen");
            html (res, failure->status, "<html><body><h1>" + std::to_string (failure->status) + "</h1><p>Chosen failure.</p></body></html>");
            return true;

        case FAILURE_T::KIND_E::not_json:
            console.line ("fail: " + req.method + " " + path + " answers 200 with a body that is not JSON, as chosen");
            html (res, 200, "<html><body><p>Not JSON, as chosen.</p></body></html>");
            return true;

        case FAILURE_T::KIND_E::slow:
            console.line ("fail: " + req.method + " " + path + " answers after " + std::to_string (failure->delay_ms) + " ms, as chosen");
            std::this_thread::sleep_for (std::chrono::milliseconds (failure->delay_ms));
            return false;
    }

    // Reached only for a kind outside the listed cases; the handler then answers normally.
    return false;
}

// ---- e-mail sign-in ---------------------------------------------------------------------------

void ROUTES_T::request_code (const httplib::Request& req, httplib::Response& res)
{
    const auto body = members_of (req, res, { { "email", MAX_EMAIL } });

    // members_of has already written the 400 reply, so returning is enough.
    if (! body)
        return;

    // Lower-trimmed like the invites in options.cpp, so the address is matched in the same form.
    const auto email = lower_trimmed (body->at ("email"));

    if (! is_email (email))
        return fail (res, 400, "invalid_email", "Enter a valid e-mail address.");

    const auto client = client_account (req);
    const auto result = store.request_code (email, client);

    // Of the five outcomes, only issued falls through to the code and the 200 reply; the others
    // answer 429, 403 or 503 here.
    switch (result.outcome)
    {
        case CODE_REQUEST_T::OUTCOME_E::client_rate_limited:
            console.line ("request-code: too many code requests from " + client + "; refused");
            return rate_limited (res, "Too many codes were asked for. Wait a minute.");

        case CODE_REQUEST_T::OUTCOME_E::email_rate_limited:
            console.line ("request-code: too many codes for " + email + "; refused");
            return rate_limited (res, "Too many codes were asked for this address. Wait a minute.");

        case CODE_REQUEST_T::OUTCOME_E::not_invited:
            console.line ("request-code: " + email + " is not on the invite list");
            return fail (res, 403, "not_invited", "This address is not on the invite list yet.");

        case CODE_REQUEST_T::OUTCOME_E::full:
            console.line ("request-code: too many pending challenges; refused");
            return fail (res, 503, "busy", "Too many sign-ins are pending. Try again later.");

        case CODE_REQUEST_T::OUTCOME_E::issued:
            break;
    }

    // The console line is the only place the code is shown; the reply carries just the challenge
    // token and the pending lifetime in seconds.
    console.line ("request-code: sign-in code for " + email + ": " + result.code);
    reply (res, 200, JSON_T { { "challenge_token", result.challenge_token }, { "expires_in", store.limits.pending_lifetime_s } });
}

void ROUTES_T::verify_code (const httplib::Request& req, httplib::Response& res)
{
    const auto body = members_of (req, res, { { "email", MAX_EMAIL }, { "code", MAX_CODE }, { "challenge_token", MAX_KEY } });

    if (! body)
        return;

    const auto email = lower_trimmed (body->at ("email"));
    // Only the address is normalized; code and challenge token go to the store as sent, and a
    // missing member arrives as an empty string.
    const auto result = store.verify_code (email, body->at ("code"), body->at ("challenge_token"));

    switch (result.outcome)
    {
        case CODE_CHECK_T::OUTCOME_E::unknown_challenge:
            console.line ("verify-code: unknown or expired challenge for " + email);
            return fail (res, 401, "invalid_challenge", "Ask for a new code.");

        case CODE_CHECK_T::OUTCOME_E::wrong_code:
            // guesses_left is logged only; the client gets the same 401 for every wrong code.
            console.line ("verify-code: wrong code for " + email + ", " + std::to_string (result.guesses_left) + " attempt(s) left");
            return fail (res, 401, "invalid_code", "The code is not correct.");

        case CODE_CHECK_T::OUTCOME_E::signed_in:
            break;
    }

    console.line ("verify-code: " + email + " signed in, token " + console.token (result.signed_in.token));
    reply (res, 200, signed_in_reply (result.signed_in));
}

// ---- simulated Google sign-in -----------------------------------------------------------------

void ROUTES_T::google_url (const httplib::Request& req, httplib::Response& res)
{
    // The redirect URI is read for its bound only: this stand-in always answers through its own page.
    if (! members_of (req, res, { { "redirect_uri", MAX_REDIRECT_URI } }))
        return;

    const auto client = client_account (req);
    const auto result = store.start_google (client);

    switch (result.outcome)
    {
        case GOOGLE_START_T::OUTCOME_E::rate_limited:
            console.line ("google/url: too many sign-ins started from " + client + "; refused");
            return rate_limited (res, "Too many sign-ins were started. Wait a minute.");

        case GOOGLE_START_T::OUTCOME_E::full:
            console.line ("google/url: too many pending sign-ins; refused");
            return fail (res, 503, "busy", "Too many sign-ins are pending. Try again later.");

        case GOOGLE_START_T::OUTCOME_E::started:
            break;
    }

    // The state is percent-encoded as the query value of the authorize link, while the console
    // line shows it unescaped.
    const auto auth_url = base_url + "/dev/google/authorize?state=" + pages::url_escaped (result.state);
    console.line ("google/url: pending sign-in " + result.state + "; approve it at " + auth_url);
    reply (res, 200, JSON_T { { "auth_url", auth_url }, { "state", result.state } });
}

void ROUTES_T::google_poll (const httplib::Request& req, httplib::Response& res)
{
    // A missing state parameter reads as the empty text and goes to the store like any other
    // state.
    const auto result = store.poll_google (req.get_param_value ("state"));

    switch (result.outcome)
    {
        case GOOGLE_POLL_T::OUTCOME_E::unknown:
            return fail (res, 404, "unknown_state", "No sign-in is pending for this state.");

        case GOOGLE_POLL_T::OUTCOME_E::pending:
            // 202 with status pending tells the poller to ask again; 404 means no sign-in is
            // pending under this state.
            return reply (res, 202, JSON_T { { "status", "pending" } });

        case GOOGLE_POLL_T::OUTCOME_E::refused:
            return fail (res, 403, "not_invited", result.email + " is not on the invite list.");

        case GOOGLE_POLL_T::OUTCOME_E::signed_in:
            break;
    }

    console.line ("google/poll: " + result.email + " signed in, token " + console.token (result.signed_in.token));
    reply (res, 200, signed_in_reply (result.signed_in));
}

void ROUTES_T::google_verify (const httplib::Request& req, httplib::Response& res)
{
    const auto body = members_of (req, res, { { "code", MAX_CODE }, { "state", MAX_KEY }, { "redirect_uri", MAX_REDIRECT_URI } });

    if (! body)
        return;

    SIGNED_IN_T signed_in;

    // An empty code is refused before the store is asked. Every refusal gets the same 401,
    // whatever the reason.
    if (body->at ("code").empty() || ! store.exchange_google_code (body->at ("state"), body->at ("code"), signed_in))
    {
        console.line ("google/verify: code refused");
        return fail (res, 401, "invalid_code", "The sign-in code is not valid.");
    }

    console.line ("google/verify: " + signed_in.issued.email + " signed in, token " + console.token (signed_in.token)
                  + " (redirect_uri " + body->at ("redirect_uri") + ")");
    reply (res, 200, signed_in_reply (signed_in));
}

void ROUTES_T::google_consent_page (const httplib::Request& req, httplib::Response& res)
{
    const auto state = req.get_param_value ("state");

    // The consent form is served only while the store reports this state as pending; otherwise the
    // 404 page asks the user to start again.
    if (! store.google_pending (state))
        return html (res, 404, pages::unknown_signin ("This sign-in is unknown or has expired. Start it again in Sonvella."));

    html (res, 200, pages::consent (state));
}

void ROUTES_T::google_approve_page (const httplib::Request& req, httplib::Response& res)
{
    const auto state = req.get_param_value ("state");
    // Lower-trimmed as in request-code, so the address chosen here is compared in the same form as
    // the invite list.
    const auto email = lower_trimmed (req.get_param_value ("email"));

    // Not an address at all: the form asks again, and the sign-in stays pending.
    if (! is_email (email))
        return html (res, 400, pages::invalid_email());

    // The store is asked only once the address is well formed. unknown covers states that are
    // unknown, expired or already decided.
    const auto result = store.decide_google (state, email);

    switch (result.outcome)
    {
        case GOOGLE_DECISION_T::OUTCOME_E::unknown:
            return html (res, 404, pages::unknown_signin ("This sign-in is unknown, expired or already decided."));

        case GOOGLE_DECISION_T::OUTCOME_E::refused:
            console.line ("google: " + email + " is not on the invite list; sign-in " + state + " refused");
            return html (res, 403, pages::not_invited (email));

        case GOOGLE_DECISION_T::OUTCOME_E::approved:
            break;
    }

    console.line ("google: sign-in " + state + " approved for " + email + ", code " + result.code);
    // Code and state are percent-encoded into the deep link's query, and the page then
    // HTML-escapes the whole link for both href and text.
    const auto deep_link = "sonvella://auth/google?code=" + pages::url_escaped (result.code) + "&state=" + pages::url_escaped (state);
    html (res, 200, pages::signed_in (email, result.code, deep_link));
}

void ROUTES_T::front_page (const httplib::Request&, httplib::Response& res)
{
    html (res, 200, pages::front());
}

// ---- token check ------------------------------------------------------------------------------

void ROUTES_T::verify_token (const httplib::Request& req, httplib::Response& res)
{
    const auto token = req.get_param_value ("token");

    // A missing or empty token gets 400. An over-long one gets the same 401 as an unknown token,
    // without the store being asked.
    if (token.empty())
        return fail (res, 400, "missing_token", "No token given.");

    ACCESS_TOKEN_T issued;

    if (token.size() > MAX_TOKEN || ! store.check_token (token, issued))
    {
        console.line ("verify-token: token refused");
        return fail (res, 401, "invalid_token", "The token is unknown or has expired.");
    }

    console.line ("verify-token: token ok for " + issued.email);
    // expires_in is clamped at 0 just as in signed_in_reply.
    reply (res, 200, JSON_T { { "valid", true }, { "email", issued.email }, { "role", issued.role }, { "expires_in", std::max (0LL, issued.expires_at - now_s()) } });
}
} // namespace dev_backend
