// One HTTP request to the backend, held to the bounds every backend call keeps: no redirect is
// followed (a 3xx reply is the reply), the whole exchange ends by a deadline whatever the server
// does, a reply body over a size limit is abandoned instead of read to its end, and a body that
// ends before its length is no reply.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace sonvella
{
struct REQUEST_LIMITS_T
{
    // How long opening the connection may take; JUCE also gives up on a transfer that stays
    // under 100 bytes a second for this long.
    int connection_timeout_ms = 8000;
    // The whole exchange, from connecting to the reply's last byte: a server that trickles its
    // reply just fast enough for the rule above is stopped here.
    int deadline_ms = 30000;
    // The largest reply body that is read.
    size_t max_reply_bytes = 1024 * 1024;
};

enum EXCHANGE_OUTCOME_E : int
{
    // A reply arrived whole, within the limits: status and body are set.
    EXCHANGE_REPLIED = 0,
    // No reply: the connection could not be made or broke before a status arrived.
    EXCHANGE_NO_REPLY = 1,
    // The reply body was longer than max_reply_bytes; it was not read further.
    EXCHANGE_TOO_LARGE = 2,
    // The deadline passed before the reply was complete.
    EXCHANGE_TOO_SLOW = 3,
    // The connection ended before the reply body was complete (short of its Content-Length, or a
    // chunked body without its end); what arrived is not used, however whole it looks.
    EXCHANGE_CUT_SHORT = 4
};

struct EXCHANGE_T
{
    EXCHANGE_OUTCOME_E outcome = EXCHANGE_NO_REPLY;
    // The reply's status; 0 unless a status line arrived.
    int status = 0;
    // The reply body as received (complete only for EXCHANGE_REPLIED).
    juce::MemoryBlock body;
};

// Sends `request` as a POST of its POST data (use_post) or as a GET, with `extra_headers`, and
// reads the reply within `limits`. Blocking: call it on a background thread only.
EXCHANGE_T run_http_exchange (const juce::URL& request,
                              bool use_post,
                              const juce::String& extra_headers,
                              const REQUEST_LIMITS_T& limits);
} // namespace sonvella
