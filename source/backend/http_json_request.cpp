#include "backend/http_json_request.h"

#include "base/file_log.h"
#include "base/json_nesting.h"

#include <juce_events/juce_events.h>

namespace sonvella
{
namespace
{
// Reply bodies come from outside: a body nested deeper than the program reads counts as not JSON,
// so juce::JSON::parse never recurses into a hostile text.
juce::var parse_reply_body (const juce::String& text)
{
    if (! json_nesting_within (text, MAX_JSON_NESTING))
        return {};

    return juce::JSON::parse (text);
}

bool is_success_status (int status)
{
    return status >= 200 && status <= 299;
}

juce::String http_error_code (int status)
{
    return "http_" + juce::String (status);
}
} // namespace

AUTH_RESULT_T post_json (const juce::String& url, const juce::String& body)
{
    AUTH_RESULT_T result;

    // The caller's text goes out as given: JUCE would otherwise split and re-escape a query.
    const auto request = juce::URL::createWithoutParsing (url).withPOSTData (body);
    const auto body_bytes = body.getNumBytesAsUTF8();
    const auto headers = juce::String ("Content-Type: application/json\r\n")
                         + "Content-Length: " + juce::String (body_bytes) + "\r\n"
                         + "X-Sonvella-Client: sonvella-app/" + CLIENT_VERSION;

    int status = 0;
    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inPostData)
                             .withConnectionTimeoutMs (REQUEST_CONNECTION_TIMEOUT_MS)
                             .withExtraHeaders (headers)
                             .withStatusCode (&status);

    log_line ("[auth] POST " + url + " body=" + juce::String (body_bytes) + "B");

    const auto stream = request.createInputStream (options);

    if (stream == nullptr)
    {
        result.error = "network_error";
        result.message = "Unable to reach " + url;
        log_line ("[auth] POST " + url + " -> createInputStream returned nullptr");
        return result;
    }

    const auto reply = stream->readEntireStreamAsString();
    result.http_status = status;
    result.json = parse_reply_body (reply);

    log_line ("[auth] POST " + url + " -> HTTP " + juce::String (status)
              + " body=" + juce::String (reply.getNumBytesAsUTF8()) + "B");

    if (is_success_status (status))
    {
        result.ok = true;
        return result;
    }

    if (result.json.isObject())
    {
        result.error = result.json.getProperty ("error", {}).toString();
        result.message = result.json.getProperty ("message", {}).toString();
    }

    if (result.error.isEmpty())
        result.error = http_error_code (status);

    return result;
}

AUTH_RESULT_T get_json (const juce::String& url)
{
    AUTH_RESULT_T result;

    int status = 0;
    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                             .withConnectionTimeoutMs (REQUEST_CONNECTION_TIMEOUT_MS)
                             .withStatusCode (&status);

    const auto stream = juce::URL::createWithoutParsing (url).createInputStream (options);

    if (stream == nullptr)
    {
        result.error = "network_error";
        return result;
    }

    const auto reply = stream->readEntireStreamAsString();
    result.http_status = status;
    result.json = parse_reply_body (reply);

    if (is_success_status (status))
        result.ok = true;
    else
        result.error = http_error_code (status);

    return result;
}

void deliver_result (AUTH_CALLBACK callback, AUTH_RESULT_T result)
{
    if (! callback)
        return;

    juce::MessageManager::callAsync ([callback = std::move (callback), result = std::move (result)]
                                     {
                                         callback (result);
                                     });
}
} // namespace sonvella
