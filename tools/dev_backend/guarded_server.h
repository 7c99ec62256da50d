// The development backend's HTTP server: the library's server with bounds on every connection that
// its own settings cannot give (Debian's version has no limit on the number of header lines, no
// deadline for a whole request and an unbounded queue of accepted connections). A request's head
// holds at most `max_head_bytes`, the request arrives whole within `request_time`, and at most
// `max_connections` are open at once; one over that is answered 503 at once and closed. One
// request per connection.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace dev_backend
{
struct CONNECTION_BOUNDS_T
{
    size_t max_head_bytes = 8 * 1024;
    std::chrono::milliseconds request_time { 5000 };
    std::chrono::milliseconds write_timeout { 5000 };
    size_t max_connections = 32;
};

class GUARDED_SERVER_T final : public httplib::Server
{
public:
    // `on_event` gets one line for each connection dropped or refused (refusals at most once a
    // second, with their count), from the connection's thread.
    GUARDED_SERVER_T (CONNECTION_BOUNDS_T bounds, std::function<void (const std::string&)> on_event);

private:
    bool process_and_close_socket (socket_t sock) override;
    void refuse (socket_t sock);

    const CONNECTION_BOUNDS_T bounds;
    const std::function<void (const std::string&)> on_event;
    std::atomic<long long> refused { 0 };
    std::atomic<long long> last_refusal_line_ms { 0 };
};
} // namespace dev_backend
