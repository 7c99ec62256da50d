// A small HTTP/1.1 server on 127.0.0.1 with an ephemeral port, for tests that talk to a real
// server. It records every request exactly as it arrived (method, target, header lines in their
// order, body bytes) and answers each one with what the test's handler returns. Connections are
// served one at a time on the server's own thread, each answered with "Connection: close".
//
//     sonvella::test::LOOPBACK_SERVER_T server ([] (const auto&) { return REPLY_T { 201, "application/json", "{}" }; });
//     post_json (server.base_url() + "/x", "{}");
//     EXPECT_EQ (server.requests().at (0).path, "/x");
//
// A handler may block (a slow backend), but it must return before the server is destroyed. A reply
// may also be sent part by part (REPLY_T::raw_parts): an endless, trickled or malformed reply.
#pragma once

#include <juce_core/juce_core.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace sonvella::test
{
struct RECEIVED_REQUEST_T
{
    std::string method;
    // The request target as sent: the path, and "?" and the still-escaped query when there is one.
    std::string target;
    std::string path;
    std::string query;
    // Header lines in the order received, the value without the blanks after the colon.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    std::vector<std::string> header_names() const
    {
        std::vector<std::string> names;

        for (const auto& header : headers)
            names.push_back (header.first);

        return names;
    }

    // Every value of the headers called `name`, compared without regard to letter case.
    std::vector<std::string> header_values (const std::string& name) const
    {
        std::vector<std::string> values;

        for (const auto& header : headers)
            if (juce::String (header.first).equalsIgnoreCase (juce::String (name)))
                values.push_back (header.second);

        return values;
    }
};

struct REPLY_T
{
    int status = 200;
    std::string content_type = "application/json";
    std::string body;
    // Further header lines, each without its line break ("Location: http://...").
    std::vector<std::string> header_lines = {};
    // A hostile or slow server: when set, the server sends nothing of its own, only what this
    // returns, call after call (the status line and headers included), until it returns an empty
    // text, the client hangs up or the server is destroyed. It may sleep between parts.
    std::function<std::string()> raw_parts = {};
};

// For REPLY_T::raw_parts: `first`, then `part` for ever, each call after the first waiting
// `pause_ms` (0: as fast as the client reads). Every reply made from it starts with `first`.
inline std::function<std::string()> repeated_parts (std::string first, std::string part, int pause_ms)
{
    return [first = std::move (first), part = std::move (part), pause_ms, sent_first = false]() mutable {
        if (! std::exchange (sent_first, true))
            return first;

        if (pause_ms > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (pause_ms));

        return part;
    };
}

// For REPLY_T::raw_parts: each of `parts` once, in order, then the connection is closed.
inline std::function<std::string()> parts_then_close (std::vector<std::string> parts)
{
    return [parts = std::move (parts), next = size_t { 0 }]() mutable {
        return next < parts.size() ? parts[next++] : std::string();
    };
}

// The head of a reply as a careless or hostile server sends it: no length, the body running
// until the connection closes.
inline std::string unbounded_head (int status)
{
    return "HTTP/1.1 " + std::to_string (status) + " Reply\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n";
}

class LOOPBACK_SERVER_T
{
public:
    using HANDLER_T = std::function<REPLY_T (const RECEIVED_REQUEST_T&)>;

    explicit LOOPBACK_SERVER_T (HANDLER_T handler_to_use)
        : handler (std::move (handler_to_use)),
          listener (open_listener (bound_port))
    {
        server_thread = std::thread ([this] { serve(); });
    }

    ~LOOPBACK_SERVER_T()
    {
        stopping = true;
        server_thread.join();
        ::close (listener);
    }

    LOOPBACK_SERVER_T (const LOOPBACK_SERVER_T&) = delete;
    LOOPBACK_SERVER_T& operator= (const LOOPBACK_SERVER_T&) = delete;

    int port() const { return bound_port; }

    // "http://127.0.0.1:" and the port, without a trailing slash.
    juce::String base_url() const { return "http://127.0.0.1:" + juce::String (bound_port); }

    std::vector<RECEIVED_REQUEST_T> requests() const
    {
        const std::lock_guard<std::mutex> hold (lock);
        return received;
    }

    // Waits until `count` requests have been received (recorded before the handler runs).
    bool wait_for_requests (size_t count, int deadline_ms = 10000) const
    {
        std::unique_lock<std::mutex> hold (lock);
        return arrived.wait_for (hold, std::chrono::milliseconds (deadline_ms), [&] { return received.size() >= count; });
    }

    // A loopback port that was bound a moment ago and closed again, so nothing listens there.
    static int closed_port()
    {
        int port = 0;
        ::close (open_listener (port));
        return port;
    }

private:
    static constexpr int read_timeout_seconds = 10;

    static int open_listener (int& port)
    {
        const int socket_handle = ::socket (AF_INET, SOCK_STREAM, 0);

        if (socket_handle < 0)
            throw std::runtime_error ("loopback server: no socket");

        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = 0;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        socklen_t length = sizeof (address);

        if (::bind (socket_handle, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
            || ::listen (socket_handle, SOMAXCONN) != 0
            || ::getsockname (socket_handle, reinterpret_cast<sockaddr*> (&address), &length) != 0)
        {
            ::close (socket_handle);
            throw std::runtime_error ("loopback server: cannot listen on 127.0.0.1");
        }

        port = ntohs (address.sin_port);
        return socket_handle;
    }

    void serve()
    {
        while (! stopping)
        {
            pollfd waiting { listener, POLLIN, 0 };

            if (::poll (&waiting, 1, 20) <= 0)
                continue;

            const int connection = ::accept (listener, nullptr, nullptr);

            if (connection < 0)
                continue;

            timeval timeout { read_timeout_seconds, 0 };
            ::setsockopt (connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof (timeout));
            // A client that stops reading without hanging up cannot hold the server for long.
            ::setsockopt (connection, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof (timeout));
            answer (connection);
            ::close (connection);
        }
    }

    void answer (int connection)
    {
        std::string data;

        if (! read_until (connection, data, [&data] { return data.find ("\r\n\r\n") != std::string::npos; }))
            return;

        const auto head_end = data.find ("\r\n\r\n");
        auto request = parse_head (data.substr (0, head_end));

        if (request.method.empty())
            return;

        const auto lengths = request.header_values ("Content-Length");
        const auto body_length = lengths.empty() ? size_t { 0 } : (size_t) std::stoul (lengths.front());

        if (! request.header_values ("Expect").empty())
            send_all (connection, "HTTP/1.1 100 Continue\r\n\r\n");

        const auto body_start = head_end + 4;

        if (! read_until (connection, data, [&] { return data.size() >= body_start + body_length; }))
            return;

        request.body = data.substr (body_start, body_length);

        {
            const std::lock_guard<std::mutex> hold (lock);
            received.push_back (request);
        }

        arrived.notify_all();

        const auto reply = handler (request);

        if (reply.raw_parts)
        {
            while (! stopping)
            {
                const auto part = reply.raw_parts();

                if (part.empty() || ! send_all (connection, part))
                    break;
            }

            return;
        }

        std::string extra;

        for (const auto& line : reply.header_lines)
            extra += line + "\r\n";

        send_all (connection,
                  "HTTP/1.1 " + std::to_string (reply.status) + " Reply\r\n"
                      + "Content-Type: " + reply.content_type + "\r\n"
                      + "Content-Length: " + std::to_string (reply.body.size()) + "\r\n"
                      + extra
                      + "Connection: close\r\n\r\n"
                      + reply.body);
    }

    template <typename DONE>
    static bool read_until (int connection, std::string& data, DONE done)
    {
        char buffer[4096];

        while (! done())
        {
            const auto count = ::recv (connection, buffer, sizeof (buffer), 0);

            if (count <= 0)
                return false;

            data.append (buffer, (size_t) count);
        }

        return true;
    }

    static RECEIVED_REQUEST_T parse_head (const std::string& head)
    {
        RECEIVED_REQUEST_T request;
        const auto lines = juce::StringArray::fromTokens (juce::String::fromUTF8 (head.data(), (int) head.size()), "\r\n", {});

        if (lines.isEmpty())
            return request;

        const auto request_line = juce::StringArray::fromTokens (lines[0], " ", {});

        if (request_line.size() != 3)
            return request;

        request.method = request_line[0].toStdString();
        request.target = request_line[1].toStdString();
        request.path = request_line[1].upToFirstOccurrenceOf ("?", false, false).toStdString();
        request.query = request_line[1].fromFirstOccurrenceOf ("?", false, false).toStdString();

        for (int i = 1; i < lines.size(); ++i)
            if (lines[i].isNotEmpty())
                request.headers.emplace_back (lines[i].upToFirstOccurrenceOf (":", false, false).toStdString(),
                                              lines[i].fromFirstOccurrenceOf (":", false, false).trimStart().toStdString());

        return request;
    }

    // False when the client is gone (or stopped reading for the send time-out).
    static bool send_all (int connection, const std::string& text)
    {
        size_t sent = 0;

        while (sent < text.size())
        {
            const auto count = ::send (connection, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);

            if (count <= 0)
                return false;

            sent += (size_t) count;
        }

        return true;
    }

    const HANDLER_T handler;
    int bound_port = 0;
    const int listener;
    std::atomic<bool> stopping { false };
    std::thread server_thread;

    mutable std::mutex lock;
    mutable std::condition_variable arrived;
    std::vector<RECEIVED_REQUEST_T> received;
};
} // namespace sonvella::test
