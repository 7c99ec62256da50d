#include "platform/browser/external_url.h"

#include "platform/browser/web_address.h"

namespace sonvella
{
namespace
{
// A browser address never needs raw non-ASCII text (blanks and control characters are
// refused by split_web_address).
bool has_only_ascii (const juce::String& text)
{
    for (auto character : text)
        if (character >= 0x7f)
            return false;

    return true;
}
} // namespace

bool is_openable_external_url (const juce::String& url, const juce::String& trusted_origin)
{
    const auto parts = split_web_address (url);

    if (! parts.has_value() || ! has_only_ascii (url))
        return false;

    return parts->scheme == "https" || (is_loopback_host (parts->host) && is_loopback_http_address (trusted_origin));
}

bool open_external_url (const juce::String& url, BROWSER_FAILURE_CALLBACK on_not_started, const juce::String& trusted_origin)
{
    if (! is_openable_external_url (url, trusted_origin))
        return false;

    launch_browser (url, std::move (on_not_started));
    return true;
}
} // namespace sonvella
