#include "platform/updates/linux/update_library/feed_address.h"

namespace sonvella
{
namespace
{
// "scheme://authority" of an absolute address.
juce::String origin_of (const juce::String& address)
{
    const auto authority_start = address.indexOf ("://") + 3;
    const auto path_start = address.indexOfAnyOf ("/?#", authority_start);
    return path_start < 0 ? address : address.substring (0, path_start);
}
} // namespace

juce::String feed_address_refusal (const juce::String& address, const juce::String& configured)
{
    const auto parts = split_web_address (address);

    if (! parts.has_value())
        return "not an http or https address: " + address.quoted();

    if (parts->scheme == "http" && ! is_loopback_host (parts->host))
        return "plain http is only allowed to this machine, not to " + parts->host;

    if (parts->scheme == "http" && ! is_loopback_http_address (configured))
        return "plain http is only allowed when the appcast itself is on this machine, not for " + parts->host;

    return {};
}

bool is_https_address (const juce::String& address)
{
    const auto parts = split_web_address (address);
    return parts.has_value() && parts->scheme == "https";
}

juce::String redirect_target (const juce::String& from, const juce::String& location)
{
    if (location.contains ("://"))
        return location;

    if (location.startsWithChar ('/') && ! location.startsWith ("//"))
        return origin_of (from) + location;

    return {};
}
} // namespace sonvella
