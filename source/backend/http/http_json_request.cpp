#include "backend/http/http_json_request.h"

#include "base/log/file_log.h"
#include "base/text/strict_json.h"
#include "base/text/strict_text.h"
#include "base/threads/message_thread_post.h"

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
        log_line ("[auth] reply from " + url.upToFirstOccurrenceOf ("?", false, false) + " is " + NOT_STRICT_UTF8
                  + "; read as not JSON");
        return {};
    }

    juce::var parsed;
    parse_strict_json (body.getData(), body.getSize(), parsed);
    return parsed;
}

bool is_success_status (int status)
{
    return status >= 200 && status <= 299;
}

juce::String http_error_code (int status)
{
    return "http_" + juce::String (status);
}

AUTH_RESULT_T network_error (const juce::String& message)
{
    AUTH_RESULT_T result;
    result.error = "network_error";
    result.message = message;
    return result;
}
} // namespace

AUTH_RESULT_T post_json (const juce::String& url, const juce::String& body, const REQUEST_LIMITS_T& limits)
{
    // The caller's text goes out as given: JUCE would otherwise split and re-escape a query.
    const auto request = juce::URL::createWithoutParsing (url).withPOSTData (body);
    const auto body_bytes = body.getNumBytesAsUTF8();

    // JUCE's URL adds the length of the POST data itself ("Content-length", the UTF-8 byte count)
    // on every platform it runs on. A second length line of ours would make the request one that
    // proxies such as nginx refuse with 400, so only the type and the client go here.
    const auto headers = juce::String ("Content-Type: application/json\r\n")
        + "X-Sonvella-Client: sonvella-app/" + CLIENT_VERSION;

    log_line ("[auth] POST " + url + " body=" + juce::String (body_bytes) + "B");

    const auto exchange = run_http_exchange (request, true, headers, limits);

    switch (exchange.outcome)
    {
        case EXCHANGE_NO_REPLY:
            log_line ("[auth] POST " + url + " -> createInputStream returned nullptr");
            return network_error ("Unable to reach " + url);

        case EXCHANGE_TOO_LARGE:
            log_line ("[auth] POST " + url + " -> HTTP " + juce::String (exchange.status) + " reply larger than "
                      + juce::String ((juce::int64) limits.max_reply_bytes) + "B; abandoned");
            return network_error ("Unable to reach " + url);

        case EXCHANGE_TOO_SLOW:
            log_line ("[auth] POST " + url + " -> no complete reply within " + juce::String (limits.deadline_ms) + " ms; abandoned");
            return network_error ("Unable to reach " + url);

        case EXCHANGE_CUT_SHORT:
            log_line ("[auth] POST " + url + " -> HTTP " + juce::String (exchange.status) + " reply cut short after "
                      + juce::String ((juce::int64) exchange.body.getSize()) + "B; abandoned");
            return network_error ("Unable to reach " + url);

        case EXCHANGE_REPLIED:
            break;
    }

    AUTH_RESULT_T result;
    result.http_status = exchange.status;
    result.json = parse_reply_body (url, exchange.body);

    log_line ("[auth] POST " + url + " -> HTTP " + juce::String (exchange.status)
              + " body=" + juce::String ((juce::int64) exchange.body.getSize()) + "B");

    if (is_success_status (exchange.status))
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
        result.error = http_error_code (exchange.status);

    return result;
}

AUTH_RESULT_T get_json (const juce::String& url, const REQUEST_LIMITS_T& limits)
{
    const auto exchange = run_http_exchange (juce::URL::createWithoutParsing (url), false, {}, limits);

    if (exchange.outcome != EXCHANGE_REPLIED)
        return network_error ({});

    AUTH_RESULT_T result;
    result.http_status = exchange.status;
    result.json = parse_reply_body (url, exchange.body);

    if (is_success_status (exchange.status))
        result.ok = true;
    else
        result.error = http_error_code (exchange.status);

    return result;
}

AUTH_RESULT_T unstarted_request_result (const juce::String& url, bool is_post)
{
    // A GET carries its argument (a token, a state) in the query, which the log never shows.
    log_line ("[auth] " + juce::String (is_post ? "POST " : "GET ") + url.upToFirstOccurrenceOf ("?", false, false)
              + " -> request thread could not be started");
    return network_error (is_post ? "Unable to reach " + url : juce::String());
}

void deliver_result (AUTH_CALLBACK callback, AUTH_RESULT_T result)
{
    if (! callback)
        return;

    post_to_message_thread ([callback = std::move (callback), result = std::move (result)] {
        callback (result);
    });
}
} // namespace sonvella
