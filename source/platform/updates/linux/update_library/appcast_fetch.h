// Fetching the appcast: one blocking GET with time limits and a size limit, only to the
// addresses feed_address_refusal allows, following a few redirects that each pass the same check.
#pragma once

#include <juce_core/juce_core.h>

namespace sonvella
{
struct APPCAST_LIMITS_T
{
    // How long connecting may take; JUCE also gives up on a transfer that stays under 100 bytes
    // a second for this long.
    int connection_timeout_ms = 10000;
    // The whole fetch, every redirect included, from the first connection to the feed's last
    // byte: a server that trickles the feed just fast enough for the rule above is stopped here.
    int deadline_ms = 30000;
};

// Redirects followed before giving up; each new address is checked before it is contacted.
constexpr int MAX_APPCAST_REDIRECTS = 5;

struct FETCH_RESULT_T
{
    // True when a 2xx reply arrived whole and within the size limit.
    bool ok = false;
    // The reply body; at most MAX_APPCAST_BYTES + 1 bytes are ever read.
    juce::MemoryBlock body;
    // The last reply's status; 0 when none arrived.
    int http_status = 0;
    // Why the fetch failed; empty when ok.
    juce::String error;
};

class APPCAST_FETCHER_T
{
public:
    explicit APPCAST_FETCHER_T (APPCAST_LIMITS_T limits_to_keep = {})
        : limits (limits_to_keep)
    {
    }

    // Blocking: call on a background thread. A refused address fails before any connection; a
    // fetch still running at the deadline is ended and fails.
    FETCH_RESULT_T fetch (const juce::String& address);

    // From any thread: ends the running fetch as soon as the network layer lets it, and fails
    // every later one at once.
    void cancel();

    // From any thread: true once cancel() has been called.
    bool is_cancelled() const;

private:
    // Registers the stream that cancel() and the deadline must reach; false when cancelled or past
    // the deadline already.
    bool attach (juce::WebInputStream* stream);
    void detach();

    // From the deadline's watch: ends the running transfer and refuses any further one.
    void expire();
    bool has_expired() const;

    FETCH_RESULT_T fetch_within_deadline (const juce::String& address);

    const APPCAST_LIMITS_T limits;
    mutable juce::CriticalSection lock;
    juce::WebInputStream* active = nullptr;
    bool cancelled = false;
    bool expired = false;

    JUCE_DECLARE_NON_COPYABLE (APPCAST_FETCHER_T)
};
} // namespace sonvella
