/*
 * Puts bounds on each connection the library's server accepts. The constructor gives the server a
 * CONNECTION_QUEUE_T of max_connections as its task queue. Each socket is then either refused at
 * once, when that queue reports it is over its limit, or read through a BOUNDED_STREAM_T for one
 * request and closed. Drops and refusals go to on_event.
 */
#include "guarded_server.h"

#include "bounded_stream.h"
#include "connection_queue.h"

#include <sys/socket.h>
#include <unistd.h>

namespace dev_backend
{
namespace
{
constexpr const char* BUSY_REPLY =
    "HTTP/1.1 503 Service Unavailable\r\n"
    "Content-Type: application/json\r\n"
    "Content-Length: 66\r\n"
    "Retry-After: 5\r\n"
    "Connection: close\r\n"
    "\r\n"
    "{\"error\":\"busy\",\"message\":\"Too many connections. Try again soon.\"}";

long long now_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

GUARDED_SERVER_T::GUARDED_SERVER_T (CONNECTION_BOUNDS_T bounds_to_use, std::function<void (const std::string&)> event_line)
    : bounds (bounds_to_use),
      on_event (std::move (event_line))
{
    new_task_queue = [most = bounds.max_connections] { return new CONNECTION_QUEUE_T (most); };
}

bool GUARDED_SERVER_T::process_and_close_socket (socket_t sock)
{
    if (CONNECTION_QUEUE_T::is_over_limit())
    {
        refuse (sock);
        return true;
    }

    BOUNDED_STREAM_T stream (sock, bounds.max_head_bytes, bounds.request_time, bounds.write_timeout);
    bool closed = true;
    // Passing true closes the connection after this request, so a body left unread is never parsed
    // as a next request.
    const auto answered = process_request (stream, true, closed, nullptr);

    if (! stream.cut_short().empty())
    {
        std::string ip;
        int port = 0;
        stream.get_remote_ip_and_port (ip, port);
        on_event ("dropped the connection from " + ip + ":" + std::to_string (port) + ": " + stream.cut_short());
    }

    ::shutdown (sock, SHUT_RDWR);
    ::close (sock);
    return answered;
}

// Runs on the accepting thread, so it never waits: the reply fits the socket's buffer, and what
// the client sent is drained without blocking so that closing does not reset the connection
// before the reply is read.
void GUARDED_SERVER_T::refuse (socket_t sock)
{
    // MSG_NOSIGNAL keeps a peer that has already gone from raising SIGPIPE; a short or failed send
    // is ignored.
    [[maybe_unused]] const auto sent = ::send (sock, BUSY_REPLY, std::char_traits<char>::length (BUSY_REPLY), MSG_DONTWAIT | MSG_NOSIGNAL);
    ::shutdown (sock, SHUT_WR);
    char drained[16384];

    for (int i = 0; i < 4 && ::recv (sock, drained, sizeof (drained), MSG_DONTWAIT) > 0; ++i)
    {
    }

    ::close (sock);

    const auto count = ++refused;
    const auto now = now_ms();
    auto last = last_refusal_line_ms.load();

    // Only the thread whose compare-exchange succeeds writes, so there is at most one line a
    // second, while the count grows with every refusal.
    if (now - last >= 1000 && last_refusal_line_ms.compare_exchange_strong (last, now))
        on_event ("refused a connection (" + std::to_string (count) + " so far): " + std::to_string (bounds.max_connections)
                  + " are open already");
}
} // namespace dev_backend
