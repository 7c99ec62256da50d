// The backend's authentication endpoints. Each call builds its URL (and, for POST, a JSON body),
// runs the request on a thread of its own and returns at once; the result reaches the callback
// later on the message thread. The calls keep no state.
#pragma once

#include "backend/auth/auth_result.h"
#include "backend/http/http_exchange.h"

#include <utility>
#include <vector>

namespace sonvella
{
// A JSON object of string members in the given order, on one line: the body of a POST.
juce::String make_json_body (const std::vector<std::pair<juce::String, juce::String>>& members);

// Escapes a query value: letters, digits, "_-.~" and round brackets stay, every other UTF-8
// byte becomes "%" and two upper-case hexadecimal digits.
juce::String escape_query_value (const juce::String& value);

// The endpoints under one base URL (an origin without a trailing slash): the program's context
// holds one for API_BASE_URL; tests and tools aim one at another server. Every request keeps
// `limits`. A request whose thread cannot be started still reaches its callback, as a
// "network_error".
struct AUTH_API_T
{
    juce::String base_url;
    REQUEST_LIMITS_T limits {};

    // POST /launch/auth/request-code {"email"}
    void request_code (const juce::String& email, AUTH_CALLBACK callback) const;
    // POST /launch/auth/verify-code {"email", "code", "challenge_token"}
    void verify_code (const juce::String& email,
                      const juce::String& code,
                      const juce::String& challenge_token,
                      AUTH_CALLBACK callback) const;
    // POST /launch/auth/google/url {"redirect_uri"}, or "{}" without a redirect URI
    void google_url (const juce::String& redirect_uri, AUTH_CALLBACK callback) const;
    // GET /launch/auth/google/poll?state=
    void google_poll (const juce::String& oauth_state, AUTH_CALLBACK callback) const;
    // POST /launch/auth/google/verify {"code", "state", "redirect_uri"}
    void google_verify (const juce::String& code,
                        const juce::String& oauth_state,
                        const juce::String& redirect_uri,
                        AUTH_CALLBACK callback) const;
    // GET /launch/verify-token?token=
    void verify_token (const juce::String& access_token, AUTH_CALLBACK callback) const;
};

// True when a verify_token result is the backend refusing the token: a 401 or 403 reply (the
// development backend answers 401 "invalid_token"). Nothing else says the token is bad: no
// connection, a timeout, a failed TLS handshake, 429, 5xx and any other reply leave it unchecked.
bool token_refused (const AUTH_RESULT_T& result);

// Why a verify_token result that is neither ok nor a refusal did not check the token, as the end
// of a sentence ("the backend answered HTTP 503").
juce::String token_unchecked_reason (const AUTH_RESULT_T& result);
} // namespace sonvella
