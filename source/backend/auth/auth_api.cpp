/*
 * Implements the backend's authentication calls. Each public call appends its path to base_url and
 * encodes its arguments, either as a JSON body through make_json_body or as an escaped query
 * value. It then hands the request to start_post or start_get, which run it on a detached thread
 * and pass the result to deliver_result. Calls share no state beyond reading the AUTH_API_T they
 * are made on. token_refused and token_unchecked_reason sort a verify_token result after it
 * arrives.
 */
#include "backend/auth/auth_api.h"

#include "backend/http/http_json_request.h"
#include "base/threads/detached_thread.h"

namespace sonvella
{
namespace
{
// Starts one request thread, which nothing joins or cancels (quitting waits a bounded time for
// it, as for every detached thread); the result goes to the message thread. When no thread can be started the callback gets a failure all the same, so a
// flow waiting for it (the Google button) is never left hanging.
void start_post (const juce::String& url, juce::String body, REQUEST_LIMITS_T limits, AUTH_CALLBACK callback)
{
    // The lambda copies url, limits and callback, and takes the body by move, so it outlives the
    // caller's arguments. Because the callback is copied rather than moved, the fallback below can
    // still use it when no thread starts.
    const auto started = start_detached_thread ("request", [url, body = std::move (body), limits, callback]() mutable {
        deliver_result (std::move (callback), post_json (url, body, limits));
    });

    if (! started)
        deliver_result (std::move (callback), unstarted_request_result (url, true));
}

// The GET counterpart of start_post: there is no body, and it passes false where start_post passes
// true to unstarted_request_result.
void start_get (const juce::String& url, REQUEST_LIMITS_T limits, AUTH_CALLBACK callback)
{
    const auto started = start_detached_thread ("request", [url, limits, callback]() mutable {
        deliver_result (std::move (callback), get_json (url, limits));
    });

    if (! started)
        deliver_result (std::move (callback), unstarted_request_result (url, false));
}

} // namespace

juce::String make_json_body (const std::vector<std::pair<juce::String, juce::String>>& members)
{
    juce::DynamicObject::Ptr object = new juce::DynamicObject();

    // setProperty replaces an existing name, so with duplicate names the last pair's value is
    // kept.
    for (const auto& [name, text] : members)
        object->setProperty (name, text);

    // The true asks for the whole object on one line; 15 is the decimal places for numbers, which
    // these string members never use.
    return juce::JSON::toString (juce::var (object.get()), true, 15);
}

juce::String escape_query_value (const juce::String& value)
{
    return juce::URL::addEscapeChars (value, true, true);
}

void AUTH_API_T::request_code (const juce::String& email, AUTH_CALLBACK callback) const
{
    start_post (base_url + "/launch/auth/request-code",
                make_json_body ({ { "email", email } }),
                limits,
                std::move (callback));
}

void AUTH_API_T::verify_code (const juce::String& email,
                              const juce::String& code,
                              const juce::String& challenge_token,
                              AUTH_CALLBACK callback) const
{
    start_post (base_url + "/launch/auth/verify-code",
                make_json_body ({ { "email", email }, { "code", code }, { "challenge_token", challenge_token } }),
                limits,
                std::move (callback));
}

void AUTH_API_T::google_url (const juce::String& redirect_uri, AUTH_CALLBACK callback) const
{
    // An empty redirect URI sends an empty object rather than a "redirect_uri" member holding
    // empty text.
    start_post (base_url + "/launch/auth/google/url",
                redirect_uri.isEmpty() ? juce::String ("{}") : make_json_body ({ { "redirect_uri", redirect_uri } }),
                limits,
                std::move (callback));
}

void AUTH_API_T::google_poll (const juce::String& oauth_state, AUTH_CALLBACK callback) const
{
    // The state is escaped so characters such as "&" or "=" in it cannot break the query string.
    start_get (base_url + "/launch/auth/google/poll?state=" + escape_query_value (oauth_state), limits, std::move (callback));
}

void AUTH_API_T::google_verify (const juce::String& code,
                                const juce::String& oauth_state,
                                const juce::String& redirect_uri,
                                AUTH_CALLBACK callback) const
{
    start_post (base_url + "/launch/auth/google/verify",
                make_json_body ({ { "code", code }, { "state", oauth_state }, { "redirect_uri", redirect_uri } }),
                limits,
                std::move (callback));
}

void AUTH_API_T::verify_token (const juce::String& access_token, AUTH_CALLBACK callback) const
{
    start_get (base_url + "/launch/verify-token?token=" + escape_query_value (access_token), limits, std::move (callback));
}

bool token_refused (const AUTH_RESULT_T& result)
{
    // For example, 401 or 403 gives true, while 429, 503 or status 0 (no reply) gives false.
    return ! result.ok && (result.http_status == 401 || result.http_status == 403);
}

juce::String token_unchecked_reason (const AUTH_RESULT_T& result)
{
    // A request that got no whole reply carries status 0, whatever stopped it.
    if (result.http_status == 0)
        return "the backend could not be reached (no connection, a timeout or a failed TLS handshake)";

    return "the backend answered HTTP " + juce::String (result.http_status);
}
} // namespace sonvella
