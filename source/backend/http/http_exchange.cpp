#include "backend/http/http_exchange.h"

#include "base/files/bounded_read.h"
#include "base/threads/deadline_watch.h"

namespace sonvella
{
EXCHANGE_T run_http_exchange (const juce::URL& request,
                              bool use_post,
                              const juce::String& extra_headers,
                              const REQUEST_LIMITS_T& limits)
{
    EXCHANGE_T exchange;

    juce::WebInputStream stream (request, use_post);
    stream.withConnectionTimeout (limits.connection_timeout_ms)
        .withNumRedirectsToFollow (0);

    if (extra_headers.isNotEmpty())
        stream.withExtraHeaders (extra_headers);

    // Declared after the stream, so the watch has ended before the stream goes.
    DEADLINE_WATCH_T watch (limits.deadline_ms, [&stream] { stream.cancel(); });

    if (! watch.is_watching())
        return exchange;

    const auto connected = stream.connect (nullptr);

    if (watch.has_expired())
    {
        exchange.outcome = EXCHANGE_TOO_SLOW;
        return exchange;
    }

    if (! connected)
        return exchange;

    exchange.status = stream.getStatusCode();

    // A connection that broke before a status line came is no reply. One that broke later (a
    // short reply can arrive and break off within the connect) is a reply cut short: what it
    // left is read and judged below.
    if (stream.isError() && exchange.status == 0)
        return exchange;

    const auto limit = limits.max_reply_bytes;

    if (stream.getTotalLength() > (juce::int64) limit)
    {
        exchange.outcome = EXCHANGE_TOO_LARGE;
        return exchange;
    }

    exchange.body = read_up_to_one_past (stream, limit);

    if (watch.has_expired())
        exchange.outcome = EXCHANGE_TOO_SLOW;
    else if (exchange.body.getSize() > limit)
        exchange.outcome = EXCHANGE_TOO_LARGE;
    else if (ended_short (stream, exchange.body.getSize()))
        exchange.outcome = EXCHANGE_CUT_SHORT;
    else
        exchange.outcome = EXCHANGE_REPLIED;

    return exchange;
}
} // namespace sonvella
