/*
 * Decides which web addresses the update library may fetch or offer to the browser. Each function
 * splits addresses with split_web_address and judges them by scheme and host, against the
 * configured appcast address or the product's website. Refusals come back as readable text for the
 * log, with long addresses cut short. Redirect locations are made absolute here, but the result
 * still goes through feed_address_refusal before it is contacted.
 */
#include "platform/updates/linux/update_library/feed_address.h"

#include "base/text/shortened_text.h"
#include "platform/browser/external_url.h"

namespace sonvella
{
namespace
{
// An address or host named in a refusal is cut to this many characters.
constexpr int MAX_SHOWN_CHARACTERS = 200;

// "scheme://authority" of an absolute address.
juce::String origin_of (const juce::String& address)
{
    const auto authority_start = address.indexOf ("://") + 3;
    const auto path_start = address.indexOfAnyOf ("/?#", authority_start);
    // With no path, query or fragment, the whole address is its own origin.
    return path_start < 0 ? address : address.substring (0, path_start);
}
} // namespace

juce::String feed_address_refusal (const juce::String& address, const juce::String& configured)
{
    const auto parts = split_web_address (address);

    if (! parts.has_value())
        return "not an http or https address: " + shortened (address, MAX_SHOWN_CHARACTERS).quoted();

    if (parts->scheme == "http" && ! is_loopback_host (parts->host))
        return "plain http is only allowed to this machine, not to " + shortened (parts->host, MAX_SHOWN_CHARACTERS);

    if (parts->scheme == "http" && ! is_loopback_http_address (configured))
        return "plain http is only allowed when the appcast itself is on this machine, not for "
            + shortened (parts->host, MAX_SHOWN_CHARACTERS);

    // Any https address that splits passes, whatever its host.
    return {};
}

bool is_offered_page (const juce::String& page, const juce::String& website)
{
    const auto page_parts = split_web_address (page);
    const auto site_parts = split_web_address (website);

    if (! page_parts.has_value() || ! site_parts.has_value() || ! is_openable_external_url (page, website))
        return false;

    const auto& host = page_parts->host;
    const auto& site = site_parts->host;

    // This is checked before the scheme test, so in a development build http pages on this machine
    // are offered too.
    if (is_loopback_http_address (website) && is_loopback_host (host))
        return true;

    if (page_parts->scheme != "https")
        return false;

    // A name under the site's: one or more whole labels before it, none of them empty.
    const auto is_under_site = host.endsWith ("." + site) && host.length() > site.length() + 1
        && ! host.startsWithChar ('.') && ! host.contains ("..");
    return host == site || is_under_site;
}

juce::String redirect_target (const juce::String& from, const juce::String& location)
{
    // Any location holding "://" is returned as it stands, whatever its scheme;
    // feed_address_refusal judges it afterwards.
    if (location.contains ("://"))
        return location;

    if (location.startsWithChar ('/') && ! location.startsWith ("//"))
        return origin_of (from) + location;

    // "feed.xml" and "//cdn.example/x" both end here as empty text, which is not a followable
    // target.
    return {};
}
} // namespace sonvella
