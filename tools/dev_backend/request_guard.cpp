#include "request_guard.h"

#include <algorithm>
#include <cctype>

namespace dev_backend
{
namespace
{
constexpr const char* CLIENT_PREFIX = "sonvella-app/";

std::string lower (std::string text)
{
    std::transform (text.begin(), text.end(), text.begin(), [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });
    return text;
}

bool all_digits (const std::string& text)
{
    return ! text.empty() && std::all_of (text.begin(), text.end(), [] (unsigned char c) { return std::isdigit (c) != 0; });
}

// The media type of a Content-Type value, without parameters and spaces, in lower case.
std::string media_type (const std::string& content_type)
{
    auto type = lower (content_type.substr (0, content_type.find (';')));
    type.erase (std::remove_if (type.begin(), type.end(), [] (unsigned char c) { return std::isspace (c) != 0; }), type.end());
    return type;
}

// "sonvella-app/" and a version of digits and dots, as the program sends it.
bool is_client_value (const std::string& value)
{
    const std::string prefix = CLIENT_PREFIX;

    if (value.size() <= prefix.size() || value.size() > 64 || value.compare (0, prefix.size(), prefix) != 0)
        return false;

    const auto version = value.substr (prefix.size());
    return std::isdigit (static_cast<unsigned char> (version.front())) && std::isdigit (static_cast<unsigned char> (version.back()))
        && std::all_of (version.begin(), version.end(), [] (unsigned char c) { return std::isdigit (c) != 0 || c == '.'; });
}

REFUSAL_T refusal (int status, const std::string& error, const std::string& message)
{
    return REFUSAL_T { status, error, message };
}
} // namespace

REQUEST_GUARD_T::REQUEST_GUARD_T (int port, size_t max_body, bool client_required)
    : host_by_address ("127.0.0.1:" + std::to_string (port)),
      host_by_name ("localhost:" + std::to_string (port)),
      max_body_bytes (max_body),
      require_client (client_required)
{
}

std::optional<REFUSAL_T> REQUEST_GUARD_T::check (const httplib::Request& req) const
{
    // A page whose host name was made to point at 127.0.0.1 still sends its own name here.
    const auto host = lower (req.get_header_value ("Host"));

    if (req.get_header_value_count ("Host") != 1 || (host != host_by_address && host != host_by_name))
        return refusal (421, "misdirected_request", "This server answers only to " + host_by_address + " or " + host_by_name + ".");

    if (req.method != "GET" && req.method != "POST")
        return refusal (405, "method_not_allowed", "Only GET and POST are served.");

    if (req.has_header ("Transfer-Encoding"))
        return refusal (400, "bad_framing", "Send the body with one Content-Length, not a Transfer-Encoding.");

    // One length only. JUCE adds a Content-Length of its own to the program's, so a repeat of the
    // same number is taken as that one; lengths that differ could frame the body two ways.
    const auto lengths = req.get_header_value_count ("Content-Length");

    for (size_t i = 0; i < lengths; ++i)
    {
        if (! all_digits (req.get_header_value ("Content-Length", i)))
            return refusal (400, "bad_framing", "The Content-Length is not a number.");

        if (req.get_header_value ("Content-Length", i) != req.get_header_value ("Content-Length"))
            return refusal (400, "bad_framing", "Send exactly one Content-Length.");
    }

    if (req.method == "POST")
        return check_post (req);

    if (lengths > 0 && req.get_header_value ("Content-Length").find_first_not_of ('0') != std::string::npos)
        return refusal (400, "bad_framing", "A GET carries no body.");

    return std::nullopt;
}

std::optional<REFUSAL_T> REQUEST_GUARD_T::check_post (const httplib::Request& req) const
{
    if (! req.has_header ("Content-Length"))
        return refusal (411, "length_required", "Send the body with a Content-Length.");

    // Only the program's JSON is read: a form or plain text is what another web page can send.
    if (req.get_header_value_count ("Content-Type") != 1 || media_type (req.get_header_value ("Content-Type")) != "application/json")
        return refusal (415, "unsupported_media_type", "Send the body as application/json.");

    const auto length = req.get_header_value ("Content-Length");
    const auto digits = length.substr (std::min (length.find_first_not_of ('0'), length.size()));

    if (digits.size() > 12 || (! digits.empty() && std::stoull (digits) > max_body_bytes))
        return refusal (413, "body_too_large", "The body may be at most " + std::to_string (max_body_bytes) + " bytes.");

    const auto clients = req.get_header_value_count ("X-Sonvella-Client");

    if (clients == 0 && require_client)
        return refusal (400, "missing_client", "Send X-Sonvella-Client: " + std::string (CLIENT_PREFIX) + "VERSION.");

    if (clients > 1 || (clients == 1 && ! is_client_value (req.get_header_value ("X-Sonvella-Client"))))
        return refusal (400, "bad_client", "X-Sonvella-Client must be " + std::string (CLIENT_PREFIX) + "VERSION, once.");

    return std::nullopt;
}
} // namespace dev_backend
