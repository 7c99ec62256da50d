/*
 * Each backend auth endpoint here gets its URL from base_url plus a fixed path, with a JSON body
 * or an escaped query, and is sent on a fresh thread. post_json or get_json blocks on that thread,
 * and deliver_result passes the outcome to the callback on the message thread. Each method returns
 * at once.
 */
#include "backend/auth_api.h"

#include "backend/http_json_request.h"

namespace sonvella
{
namespace
{
// Starts one request thread that nothing tracks, joins or cancels; the result goes to the
// message thread.
void start_post (juce::String url, juce::String body, AUTH_CALLBACK callback)
{
    // The lambda owns the url, body and callback moved into it, so the caller's values may be gone
    // before the thread runs. It is mutable so the callback can be moved on into deliver_result.
    juce::Thread::launch ([url = std::move (url), body = std::move (body), callback = std::move (callback)]() mutable
                          {
                              deliver_result (std::move (callback), post_json (url, body));
                          });
}

void start_get (juce::String url, AUTH_CALLBACK callback)
{
    // The same hand-off as start_post, with no body; the query is already part of url.
    juce::Thread::launch ([url = std::move (url), callback = std::move (callback)]() mutable
                          {
                              deliver_result (std::move (callback), get_json (url));
                          });
}

} // namespace

// Each pair becomes a string member, and a repeated name keeps only its last text, since
// setProperty replaces it. The object is written on one line (second argument true).
juce::String make_json_body (const std::vector<std::pair<juce::String, juce::String>>& members)
{
    juce::DynamicObject::Ptr object = new juce::DynamicObject();

    for (const auto& [name, text] : members)
        object->setProperty (name, text);

    return juce::JSON::toString (juce::var (object.get()), true, 15);
}

// Escapes as a URL parameter (second argument true), so characters such as & or = inside a token
// or state become %-codes and cannot split the query; round brackets are let through (third
// argument).
juce::String escape_query_value (const juce::String& value)
{
    return juce::URL::addEscapeChars (value, true, true);
}

void AUTH_API_T::request_code (const juce::String& email, AUTH_CALLBACK callback) const
{
    start_post (base_url + "/launch/auth/request-code",
                make_json_body ({ { "email", email } }),
                std::move (callback));
}

void AUTH_API_T::verify_code (const juce::String& email,
                              const juce::String& code,
                              const juce::String& challenge_token,
                              AUTH_CALLBACK callback) const
{
    start_post (base_url + "/launch/auth/verify-code",
                make_json_body ({ { "email", email }, { "code", code }, { "challenge_token", challenge_token } }),
                std::move (callback));
}

void AUTH_API_T::google_url (const juce::String& redirect_uri, AUTH_CALLBACK callback) const
{
    // An empty redirect_uri sends an empty object, not a redirect_uri member with empty text.
    start_post (base_url + "/launch/auth/google/url",
                redirect_uri.isEmpty() ? juce::String ("{}") : make_json_body ({ { "redirect_uri", redirect_uri } }),
                std::move (callback));
}

void AUTH_API_T::google_poll (const juce::String& oauth_state, AUTH_CALLBACK callback) const
{
    // The state is escaped here because the URL is built by joining strings and get_json sends it
    // as given.
    start_get (base_url + "/launch/auth/google/poll?state=" + escape_query_value (oauth_state), std::move (callback));
}

void AUTH_API_T::google_verify (const juce::String& code,
                                const juce::String& oauth_state,
                                const juce::String& redirect_uri,
                                AUTH_CALLBACK callback) const
{
    start_post (base_url + "/launch/auth/google/verify",
                make_json_body ({ { "code", code }, { "state", oauth_state }, { "redirect_uri", redirect_uri } }),
                std::move (callback));
}

void AUTH_API_T::verify_token (const juce::String& access_token, AUTH_CALLBACK callback) const
{
    // The access token travels in the query, escaped like the OAuth state above.
    start_get (base_url + "/launch/verify-token?token=" + escape_query_value (access_token), std::move (callback));
}
} // namespace sonvella
