/*
 * Sends the blocking POST and GET that reach the backend and turns each reply into an
 * AUTH_RESULT_T. Both open a JUCE stream with the shared connection timeout, read the body as
 * bytes and accept it as JSON only after a strict UTF-8 check and strict parse. A 2xx status sets
 * ok. Results reach callbacks through deliver_result.
 */
#include "backend/http_json_request.h"

#include "base/file_log.h"
#include "base/strict_json.h"
#include "base/strict_text.h"

#include <juce_events/juce_events.h>

namespace sonvella
{
namespace
{
// Reply bodies come from outside: only strict JSON within the nesting limit is read; anything else
// counts as not JSON. A body that is not even UTF-8 text is noted once in the log (never its bytes).
juce::var parse_reply_body (const juce::String& url, const juce::MemoryBlock& body)
{
    if (! is_strict_utf8 (body.getData(), body.getSize()))
    {
        // Only the part before '?' is logged, so no token or state from a query reaches the log.
        log_line ("[auth] reply from " + url.upToFirstOccurrenceOf ("?", false, false) + " is " + NOT_STRICT_UTF8
                  + "; read as not JSON");
        return {};
    }

    juce::var parsed;
    // The result is whatever parse_strict_json leaves in parsed, which starts out void.
    parse_strict_json (body.getData(), body.getSize(), parsed);
    return parsed;
}

// The whole reply body as bytes: they become text only through the strict check.
juce::MemoryBlock read_reply_body (juce::InputStream& stream)
{
    juce::MemoryBlock body;
    // Reads until the stream ends.
    stream.readIntoMemoryBlock (body);
    return body;
}

bool is_success_status (int status)
{
    // Both ends count: 200 and 299 are success.
    return status >= 200 && status <= 299;
}

juce::String http_error_code (int status)
{
    // A 404 gives "http_404".
    return "http_" + juce::String (status);
}
} // namespace

AUTH_RESULT_T post_json (const juce::String& url, const juce::String& body)
{
    AUTH_RESULT_T result;

    // The caller's text goes out as given: JUCE would otherwise split and re-escape a query.
    const auto request = juce::URL::createWithoutParsing (url).withPOSTData (body);
    const auto body_bytes = body.getNumBytesAsUTF8();
    // Header lines are joined by CRLF; the last has none. The length is the UTF-8 byte count, so a
    // body of "{}" sends Content-Length: 2.
    const auto headers = juce::String ("Content-Type: application/json\r\n")
                         + "Content-Length: " + juce::String (body_bytes) + "\r\n"
                         + "X-Sonvella-Client: sonvella-app/" + CLIENT_VERSION;

    // The stream writes the reply's status here once it opens.
    int status = 0;
    // inPostData makes this a POST carrying the data set by withPOSTData.
    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inPostData)
                             .withConnectionTimeoutMs (REQUEST_CONNECTION_TIMEOUT_MS)
                             .withExtraHeaders (headers)
                             .withStatusCode (&status);

    // Only the URL and the body's size are logged, never its text.
    log_line ("[auth] POST " + url + " body=" + juce::String (body_bytes) + "B");

    const auto stream = request.createInputStream (options);

    // No stream means no connection or no reply; the URL goes into the message for the user.
    if (stream == nullptr)
    {
        result.error = "network_error";
        result.message = "Unable to reach " + url;
        log_line ("[auth] POST " + url + " -> createInputStream returned nullptr");
        return result;
    }

    const auto reply = read_reply_body (*stream);
    result.http_status = status;
    result.json = parse_reply_body (url, reply);

    log_line ("[auth] POST " + url + " -> HTTP " + juce::String (status)
              + " body=" + juce::String ((juce::int64) reply.getSize()) + "B");

    if (is_success_status (status))
    {
        result.ok = true;
        return result;
    }

    // For a failed POST the server's own "error" and "message" members are used when the body is
    // an object, so a 401 with an "error" of "expired_code" yields that code.
    if (result.json.isObject())
    {
        result.error = result.json.getProperty ("error", {}).toString();
        result.message = result.json.getProperty ("message", {}).toString();
    }

    // Without such a member, for example a 500 with an HTML page, the error becomes "http_500".
    if (result.error.isEmpty())
        result.error = http_error_code (status);

    return result;
}

AUTH_RESULT_T get_json (const juce::String& url)
{
    AUTH_RESULT_T result;

    int status = 0;
    // inAddress makes this a GET. It sends no extra header and writes no log line.
    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                             .withConnectionTimeoutMs (REQUEST_CONNECTION_TIMEOUT_MS)
                             .withStatusCode (&status);

    const auto stream = juce::URL::createWithoutParsing (url).createInputStream (options);

    if (stream == nullptr)
    {
        // Unlike post_json, the GET's network error carries no message.
        result.error = "network_error";
        return result;
    }

    const auto reply = read_reply_body (*stream);
    result.http_status = status;
    result.json = parse_reply_body (url, reply);

    // A failed GET keeps the parsed body in json but takes its error only from the status.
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

    // Returns at once; the lambda owns the callback and result and runs later on the message
    // thread.
    juce::MessageManager::callAsync ([callback = std::move (callback), result = std::move (result)]
                                     {
                                         callback (result);
                                     });
}
} // namespace sonvella
