/*
 * Gives the HTTP library a socket stream that enforces two limits on reading a request. Reads are
 * served from a 4096-byte buffer that recv refills. Each head byte is counted until the last three
 * bytes read "\n\r\n". A read fails once the head passes max_head_bytes, or when no data arrives
 * before the deadline set at construction, and both failures record their cause in reason. Each
 * write waits up to write_timeout, measured fresh per call. The address getters turn getpeername
 * and getsockname results into text and a host-order port.
 */
#include "bounded_stream.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace dev_backend
{
namespace
{
// For a family other than AF_INET or AF_INET6, ip becomes empty because text stays all zero bytes,
// and port is left as the caller passed it.
void ip_and_port (const sockaddr_storage& address, std::string& ip, int& port)
{
    char text[INET6_ADDRSTRLEN] = {};

    if (address.ss_family == AF_INET)
    {
        const auto& v4 = reinterpret_cast<const sockaddr_in&> (address);
        ::inet_ntop (AF_INET, &v4.sin_addr, text, sizeof (text));
        port = ntohs (v4.sin_port);
    }
    else if (address.ss_family == AF_INET6)
    {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&> (address);
        ::inet_ntop (AF_INET6, &v6.sin6_addr, text, sizeof (text));
        port = ntohs (v6.sin6_port);
    }

    ip = text;
}
} // namespace

// The deadline is fixed here, so every read of this stream shares one request_time budget measured
// from the stream's creation, not from each read.
BOUNDED_STREAM_T::BOUNDED_STREAM_T (socket_t socket_to_use, size_t head_limit, std::chrono::milliseconds time_to_receive,
                                    std::chrono::milliseconds timeout_for_writes)
    : sock (socket_to_use),
      max_head_bytes (head_limit),
      request_time (time_to_receive),
      deadline (CLOCK_T::now() + time_to_receive),
      write_timeout (timeout_for_writes)
{
}

bool BOUNDED_STREAM_T::wait_for (short events, CLOCK_T::time_point until) const
{
    for (;;)
    {
        // The time left is recomputed on each pass, so a poll retried after a signal never waits
        // past `until`. A deadline already past gives a negative count, which is clamped to 0 so
        // that poll only checks readiness.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (until - CLOCK_T::now()).count();
        pollfd watched { sock, events, 0 };
        const auto ready = ::poll (&watched, 1, (int) std::max<long long> (0, left));

        // A signal interrupting poll is not a timeout: loop and wait again for the remaining time.
        if (ready < 0 && errno == EINTR)
            continue;

        return ready > 0;
    }
}

bool BOUNDED_STREAM_T::is_readable() const
{
    // Bytes already buffered make the stream readable without polling. Otherwise it waits, at most
    // until the request deadline.
    return buffered_from < buffered_to || wait_for (POLLIN, deadline);
}

bool BOUNDED_STREAM_T::is_writable() const
{
    return wait_for (POLLOUT, CLOCK_T::now() + write_timeout);
}

ssize_t BOUNDED_STREAM_T::read (char* ptr, size_t size)
{
    // Once the head has reached its limit without ending, every later read fails before touching
    // the socket.
    if (! head_ended && head_bytes >= max_head_bytes)
    {
        reason = "its head is over " + std::to_string (max_head_bytes) + " bytes";
        return -1;
    }

    if (buffered_from == buffered_to)
    {
        if (! wait_for (POLLIN, deadline))
        {
            reason = "it did not arrive within " + std::to_string (request_time.count()) + " ms";
            return -1;
        }

        ssize_t received = 0;

        do
            received = ::recv (sock, buffer, sizeof (buffer), 0);
        while (received < 0 && errno == EINTR);

        // A value of 0 is the peer's orderly close and a negative value is a receive error. Both
        // go to the library unchanged, leaving reason empty.
        if (received <= 0)
            return received;

        buffered_from = 0;
        buffered_to = (size_t) received;
    }

    // Example: with max_head_bytes 8192 and 8190 head bytes already counted, a 10-byte read lets i
    // = 0 and 1 through (8191, 8192), stops at i = 2, and hands on just those 2 bytes.
    auto count = std::min (size, buffered_to - buffered_from);

    // Counted byte by byte up to the empty line that ends the head; what follows is the body.
    for (size_t i = 0; i < count && ! head_ended; ++i)
    {
        if (++head_bytes > max_head_bytes)
        {
            count = i;
            break;
        }

        // Only the last three head bytes are kept for the end check. Body bytes after the end are
        // neither counted nor compared.
        head_tail += buffer[buffered_from + i];

        if (head_tail.size() > 3)
            head_tail.erase (0, 1);

        head_ended = head_tail == "\n\r\n";
    }

    // The count is 0 only when the very first byte of this read was over the limit.
    if (count == 0)
    {
        reason = "its head is over " + std::to_string (max_head_bytes) + " bytes";
        return -1;
    }

    std::memcpy (ptr, buffer + buffered_from, count);
    buffered_from += count;
    return (ssize_t) count;
}

ssize_t BOUNDED_STREAM_T::write (const char* ptr, size_t size)
{
    if (! is_writable())
        return -1;

    ssize_t sent = 0;

    do
        sent = ::send (sock, ptr, size, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);

    return sent;
}

void BOUNDED_STREAM_T::get_remote_ip_and_port (std::string& ip, int& port) const
{
    sockaddr_storage address {};
    socklen_t length = sizeof (address);

    // If the lookup fails, ip and port are left as the caller passed them.
    if (::getpeername (sock, reinterpret_cast<sockaddr*> (&address), &length) == 0)
        ip_and_port (address, ip, port);
}

void BOUNDED_STREAM_T::get_local_ip_and_port (std::string& ip, int& port) const
{
    sockaddr_storage address {};
    socklen_t length = sizeof (address);

    if (::getsockname (sock, reinterpret_cast<sockaddr*> (&address), &length) == 0)
        ip_and_port (address, ip, port);
}

socket_t BOUNDED_STREAM_T::socket() const
{
    return sock;
}
} // namespace dev_backend
