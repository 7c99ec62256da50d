// The checks every request passes before a route sees it, against web pages in the user's own
// browser and malformed framing: addressed to this server by name (no DNS rebinding), GET or POST
// only, no Transfer-Encoding and at most one Content-Length value (repeated, it must repeat the
// same number), and for a POST that length within the bound, a JSON body and the program's
// X-Sonvella-Client header.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <optional>
#include <string>

namespace dev_backend
{
struct REFUSAL_T
{
    int status = 400;
    std::string error;
    std::string message;
};

class REQUEST_GUARD_T
{
public:
    // `require_client`: a POST without X-Sonvella-Client is refused, not only one with a wrong value.
    REQUEST_GUARD_T (int port, size_t max_body_bytes, bool require_client);

    // Why the request is refused, or nothing when it may go on. Reads headers only, never the body.
    std::optional<REFUSAL_T> check (const httplib::Request& req) const;

private:
    std::optional<REFUSAL_T> check_post (const httplib::Request& req) const;

    const std::string host_by_address;
    const std::string host_by_name;
    const size_t max_body_bytes;
    const bool require_client;
};
} // namespace dev_backend
