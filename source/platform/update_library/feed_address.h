// Which addresses the update library may fetch from or hand to the browser. A plain reading of
// "scheme://host[:port]/path" that does not rely on juce::URL's lenient splitting.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace sonvella
{
struct WEB_ADDRESS_T
{
    // Lower-case scheme and host as written; the host of an IPv6 literal keeps its brackets.
    juce::String scheme;
    juce::String host;
    // 0 when the address names no port.
    int port = 0;
};

// Splits an absolute http(s) address. Refused (nullopt): an empty or unparsable text, blanks or
// control characters anywhere, a backslash, user information ("user@host"), an empty host, a port
// that is not 1 ... 65535, or a scheme other than http and https.
std::optional<WEB_ADDRESS_T> split_web_address (const juce::String& address);

// True for hosts that name this machine in the forms allowed for plain http: 127.0.0.1,
// [::1] and localhost.
bool is_loopback_host (const juce::String& host);

// The empty text when the appcast may be fetched from `address`: https to any host, http only to a
// loopback host (development and tests). Otherwise why not, for the log and the error window.
juce::String feed_address_refusal (const juce::String& address);

// True when `address` is an https address the browser may be asked to open.
bool is_https_address (const juce::String& address);
} // namespace sonvella
