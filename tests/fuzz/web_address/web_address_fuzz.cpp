// The web-address decisions against libcurl's own URL parser, which is what finally reads every
// address the program fetches. Input: an address, optionally followed by "\n" and a redirect's
// Location header. The address is judged by the browser opener and the update library, as text
// from a reply (UTF-8) and from a header (one character per byte); when a redirect follows, its
// target is judged too. Whenever an address is accepted as loopback http or as https with a host,
// curl must read the same scheme, host and port from the same bytes; a relative redirect must
// also lead where curl itself would resolve it.
#include "platform/browser/external_url.h"
#include "platform/browser/web_address.h"
#include "platform/updates/linux/update_library/feed_address.h"

#include "fuzz/fuzz_support.h"

#include <curl/curl.h>

#include <memory>
#include <optional>

using namespace sonvella;

FUZZ_ENVIRONMENT()

namespace
{
// The flags a transfer gives curl_url_set for CURLOPT_URL.
constexpr unsigned int TRANSFER_FLAGS = CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME;

using CURL_URL_T = std::unique_ptr<CURLU, decltype (&curl_url_cleanup)>;

std::optional<juce::String> part_of (CURLU* url, CURLUPart part)
{
    char* text = nullptr;

    if (curl_url_get (url, part, &text, 0) != CURLUE_OK || text == nullptr)
        return std::nullopt;

    const auto result = juce::String::fromUTF8 (text);
    curl_free (text);
    return result;
}

juce::String describe (const juce::String& address)
{
    return address.substring (0, 300).quoted();
}

// curl reads `url` (already set) as `ours` says.
void expect_curl_agrees (CURLU* url, const WEB_ADDRESS_T& ours, const juce::String& address)
{
    const auto scheme = part_of (url, CURLUPART_SCHEME);
    const auto host = part_of (url, CURLUPART_HOST);
    const auto port = part_of (url, CURLUPART_PORT);

    FUZZ_CHECK (scheme.has_value() && scheme->toLowerCase() == ours.scheme,
                describe (address) + ": curl's scheme " + scheme.value_or ("(none)").quoted() + ", ours " + ours.scheme.quoted());
    FUZZ_CHECK (host.has_value() && host->toLowerCase() == ours.host,
                describe (address) + ": curl's host " + host.value_or ("(none)").quoted() + ", ours " + ours.host.quoted());
    FUZZ_CHECK ((ours.port == 0 && ! port.has_value()) || (port.has_value() && port->getIntValue() == ours.port),
                describe (address) + ": curl's port " + port.value_or ("(none)").quoted() + ", ours " + juce::String (ours.port));
}

// The address as a transfer hands it to curl: its UTF-8 bytes.
void expect_curl_reads (const juce::String& address, const WEB_ADDRESS_T& ours)
{
    const CURL_URL_T url (curl_url(), &curl_url_cleanup);
    const auto set = curl_url_set (url.get(), CURLUPART_URL, address.toRawUTF8(), TRANSFER_FLAGS);
    FUZZ_CHECK (set == CURLUE_OK, describe (address) + ": curl refuses it (" + curl_url_strerror (set) + ")");
    expect_curl_agrees (url.get(), ours, address);
}

// Every decision about one address agrees with the others and, where it accepts, with curl.
// True when the update library would fetch it.
bool judge (const juce::String& address)
{
    const auto parts = split_web_address (address);
    // As a development build judges: its backend and its appcast on this machine, so plain http to
    // a loopback host is accepted beside https.
    const auto openable = is_openable_external_url (address, "http://127.0.0.1:18787");
    const auto fetch_refusal = feed_address_refusal (address, "http://127.0.0.1:18788/appcast.xml");
    // As a shipped program offers a release's page: on its own site only.
    const auto offered = is_offered_page (address, "https://sonvella.app");

    if (! parts.has_value())
    {
        FUZZ_CHECK (! openable && fetch_refusal.isNotEmpty() && ! offered, describe (address));
        return false;
    }

    const auto loopback_http = parts->scheme == "http" && is_loopback_host (parts->host);
    const auto accepted = parts->scheme == "https" || loopback_http;

    FUZZ_CHECK (parts->host.isNotEmpty(), describe (address));
    FUZZ_CHECK (openable == accepted, describe (address));
    FUZZ_CHECK (fetch_refusal.isEmpty() == accepted, describe (address) + ": " + fetch_refusal);
    FUZZ_CHECK (! offered
                    || (parts->scheme == "https"
                        && (parts->host == "sonvella.app" || parts->host.endsWith (".sonvella.app"))),
                describe (address));

    if (accepted)
        expect_curl_reads (address, *parts);

    return accepted;
}

void judge_redirect (const juce::String& from, const juce::String& header_value)
{
    // As the fetcher reads the header.
    const auto location = header_value.trim();
    const auto target = redirect_target (from, location);

    if (target.isEmpty() || ! judge (target))
        return;

    // Where curl itself resolves the location against the address it came from.
    if (location.startsWithChar ('/'))
    {
        const CURL_URL_T url (curl_url(), &curl_url_cleanup);
        FUZZ_CHECK (curl_url_set (url.get(), CURLUPART_URL, from.toRawUTF8(), TRANSFER_FLAGS) == CURLUE_OK, describe (from));
        const auto set = curl_url_set (url.get(), CURLUPART_URL, location.toRawUTF8(), TRANSFER_FLAGS);
        FUZZ_CHECK (set == CURLUE_OK, describe (location) + " from " + describe (from) + ": curl refuses it (" + curl_url_strerror (set) + ")");
        expect_curl_agrees (url.get(), *split_web_address (target), target);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FUZZ_INPUT_BEGINS();
    const auto bytes = fuzz::bytes_of (data, size);
    const auto newline = bytes.find ('\n');
    const auto address_bytes = bytes.substr (0, newline);

    for (const auto& address : { fuzz::lenient_text (address_bytes), fuzz::latin1_text (address_bytes) })
    {
        if (! judge (address) || newline == std::string::npos)
            continue;

        const auto header_bytes = bytes.substr (newline + 1);
        judge_redirect (address, fuzz::latin1_text (header_bytes));
    }

    return 0;
}
