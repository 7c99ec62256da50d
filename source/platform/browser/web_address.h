// Reading an http(s) address that came from outside: "scheme://host[:port]/path" split plainly,
// without relying on juce::URL's lenient splitting, and which hosts name this machine.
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

// Splits an absolute http(s) address. Refused (nullopt): an empty or unparsable text, blanks,
// control characters or any character outside ASCII anywhere, a backslash, user information
// ("user@host"), a port that is not 1 ... 65535, a scheme other than http and https, and a host
// that is not one of: a name of letters, digits, '-', '_' and '.' whose last part does not start
// with a digit; an IPv4 address as four decimal numbers 0 ... 255 without leading zeros; the IPv6
// loopback address [::1]. Hosts written any other way (empty, 127.1, 0x7f.0.0.1, [0:0::1],
// "a%2eb", "a=b") are read differently by different readers of addresses.
std::optional<WEB_ADDRESS_T> split_web_address (const juce::String& address);

// True for hosts that name this machine in the forms allowed for plain http: 127.0.0.1,
// [::1] and localhost.
bool is_loopback_host (const juce::String& host);

// True for a plain http address to one of those hosts: the origin of a development build, whose
// addresses alone may send the program to plain http on this machine.
bool is_loopback_http_address (const juce::String& address);
} // namespace sonvella
