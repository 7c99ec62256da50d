// One connection of the server as the HTTP library reads and writes it, with the bounds the
// library's own socket stream lacks: the request's head (request line and header lines) may hold
// at most `max_head_bytes`, and the whole request must arrive within `request_time` of the stream's
// making. A reader that
// passes either bound gets a failed read, as on a broken connection, and cut_short says why.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <string>

namespace dev_backend
{
class BOUNDED_STREAM_T final : public httplib::Stream
{
public:
    using CLOCK_T = std::chrono::steady_clock;

    // `write_timeout` bounds each write of the reply.
    BOUNDED_STREAM_T (socket_t sock, size_t max_head_bytes, std::chrono::milliseconds request_time,
                      std::chrono::milliseconds write_timeout);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read (char* ptr, size_t size) override;
    ssize_t write (const char* ptr, size_t size) override;
    void get_remote_ip_and_port (std::string& ip, int& port) const override;
    void get_local_ip_and_port (std::string& ip, int& port) const override;
    socket_t socket() const override;

    // Why the request was not read whole ("its head is over 8192 bytes", "it did not arrive within
    // 5000 ms"), or empty.
    const std::string& cut_short() const { return reason; }

private:
    // Waits for `events` on the socket until `until`; false when it did not come.
    bool wait_for (short events, CLOCK_T::time_point until) const;

    const socket_t sock;
    const size_t max_head_bytes;
    const std::chrono::milliseconds request_time;
    const CLOCK_T::time_point deadline;
    const std::chrono::milliseconds write_timeout;
    std::string reason;

    // Received and not yet handed on.
    char buffer[4096];
    size_t buffered_from = 0;
    size_t buffered_to = 0;

    // The head ends with an empty line: "\n\r\n" (the library takes no bare "\n" as a line end).
    size_t head_bytes = 0;
    bool head_ended = false;
    std::string head_tail;
};
} // namespace dev_backend
