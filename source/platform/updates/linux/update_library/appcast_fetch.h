// Fetching the appcast: one blocking GET with a time limit and a size limit, only to the
// addresses feed_address_refusal allows, following a few redirects that each pass the same check.
#pragma once

#include <juce_core/juce_core.h>

namespace sonvella
{
// How long connecting may take; a transfer that stalls this long is given up too.
constexpr int APPCAST_TIMEOUT_MS = 10000;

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
    APPCAST_FETCHER_T() = default;

    // Blocking: call on a background thread. A refused address fails before any connection.
    FETCH_RESULT_T fetch (const juce::String& address);

    // From any thread: ends the running fetch as soon as the network layer lets it, and fails
    // every later one at once.
    void cancel();

    // From any thread: true once cancel() has been called.
    bool is_cancelled() const;

private:
    // Registers the stream that cancel() must reach; false when cancelled already.
    bool attach (juce::WebInputStream* stream);
    void detach();

    mutable juce::CriticalSection lock;
    juce::WebInputStream* active = nullptr;
    bool cancelled = false;

    JUCE_DECLARE_NON_COPYABLE (APPCAST_FETCHER_T)
};
} // namespace sonvella
