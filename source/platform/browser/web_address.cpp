#include "platform/browser/web_address.h"

namespace sonvella
{
namespace
{
// Printable ASCII without the backslash: an address that reaches the network is handed on as
// bytes, and a host in another script must be written in its ASCII form, so any other character
// could be read one way here and another way by the transfer library.
bool is_acceptable_char (juce::juce_wchar c)
{
    return c > ' ' && c < 0x7f && c != '\\';
}

bool is_port_text (const juce::String& text)
{
    return text.isNotEmpty() && text.length() <= 5 && text.containsOnly ("0123456789");
}

// Four decimal numbers 0 ... 255 between dots, none with a leading zero.
bool is_dotted_quad (const juce::String& host)
{
    const auto parts = juce::StringArray::fromTokens (host, ".", {});

    if (parts.size() != 4)
        return false;

    for (const auto& part : parts)
        if (part.isEmpty() || part.length() > 3 || ! part.containsOnly ("0123456789")
            || (part.length() > 1 && part.startsWithChar ('0')) || part.getIntValue() > 255)
            return false;

    return true;
}

// A host that every reader of addresses takes the same way (curl, which fetches, and the browser):
// a name of ASCII letters, digits, '-', '_' and '.' whose last part does not start with a digit,
// an IPv4 address written as a dotted quad, or the IPv6 loopback address. Other ways of writing a
// number (127.1, 0x7f.0.0.1, 0177.0.0.1, [0:0::1]) are read as an address by some readers and as
// a name by others, and characters such as '%', '=' or '&' are refused by curl: such hosts are not
// accepted at all. `host` is in lower case.
bool is_plain_host (const juce::String& host)
{
    if (host == "[::1]")
        return true;

    if (! host.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789-_.") || ! host.containsAnyOf ("abcdefghijklmnopqrstuvwxyz0123456789"))
        return false;

    // Where the last part (before a final dot) starts with a digit, the host reads as a number.
    const auto last_part = host.trimCharactersAtEnd (".").fromLastOccurrenceOf (".", false, false);
    return ! juce::CharacterFunctions::isDigit (last_part[0]) || is_dotted_quad (host);
}
} // namespace

std::optional<WEB_ADDRESS_T> split_web_address (const juce::String& address)
{
    // Byte by byte: every accepted character is ASCII, so any byte of a multi-byte or malformed
    // sequence refuses the address before the text is read as characters.
    for (const auto* p = address.toRawUTF8(); *p != 0; ++p)
        if (! is_acceptable_char ((juce::juce_wchar) (juce::uint8) *p))
            return std::nullopt;

    const auto scheme_end = address.indexOf ("://");

    if (scheme_end <= 0)
        return std::nullopt;

    WEB_ADDRESS_T parts;
    parts.scheme = address.substring (0, scheme_end).toLowerCase();

    if (parts.scheme != "http" && parts.scheme != "https")
        return std::nullopt;

    // The authority runs up to the first '/', '?' or '#'.
    const auto rest = address.substring (scheme_end + 3);
    const auto authority_end = rest.indexOfAnyOf ("/?#");
    const auto authority = authority_end < 0 ? rest : rest.substring (0, authority_end);

    if (authority.containsChar ('@'))
        return std::nullopt;

    juce::String port_text;

    if (authority.startsWithChar ('['))
    {
        const auto close = authority.indexOfChar (']');

        if (close < 0)
            return std::nullopt;

        parts.host = authority.substring (0, close + 1).toLowerCase();
        const auto after = authority.substring (close + 1);

        if (after.isNotEmpty())
        {
            if (! after.startsWithChar (':'))
                return std::nullopt;

            port_text = after.substring (1);

            if (! is_port_text (port_text))
                return std::nullopt;
        }
    }
    else
    {
        const auto colon = authority.indexOfChar (':');
        parts.host = (colon < 0 ? authority : authority.substring (0, colon)).toLowerCase();

        if (colon >= 0)
        {
            port_text = authority.substring (colon + 1);

            if (! is_port_text (port_text))
                return std::nullopt;
        }
    }

    if (! is_plain_host (parts.host))
        return std::nullopt;

    if (port_text.isNotEmpty())
    {
        parts.port = port_text.getIntValue();

        if (parts.port < 1 || parts.port > 65535)
            return std::nullopt;
    }

    return parts;
}

bool is_loopback_host (const juce::String& host)
{
    return host == "127.0.0.1" || host == "[::1]" || host == "localhost";
}

bool is_loopback_http_address (const juce::String& address)
{
    const auto parts = split_web_address (address);
    return parts.has_value() && parts->scheme == "http" && is_loopback_host (parts->host);
}
} // namespace sonvella
