// SonvellaDevBackend: a local stand-in for Sonvella's sign-in service, for development builds and
// the end-to-end tests. It serves the program's six sign-in calls on 127.0.0.1 with an invite
// list, one-time codes shown on its console, challenge and access tokens, and a simulated Google
// sign-in whose consent page it serves itself.
//
//   SonvellaDevBackend [--port 18787] [--invite a@b.c]... [--invite-file FILE] [--role ROLE]
//                      [--token-lifetime SECONDS] [--pending-lifetime SECONDS]
//                      [--token-store FILE] [--log FILE] [--fail ROUTE=KIND[*COUNT]]...
//                      [--show-tokens] [--allow-missing-client]
//
// It runs beside the user's browser, so it answers only requests that name it as 127.0.0.1:PORT
// or localhost:PORT and, for POSTs, carry JSON with one Content-Length and the program's
// X-Sonvella-Client header; it sends no CORS headers. Each connection carries one request, whose
// head is at most 8 KiB and which must arrive within 5 s; at most 32 connections are open at once. --fail makes a route answer with a 5xx, a
// body that is not JSON or a delay (see --help), so tests can show the program's handling of each.
// The console has one line per request, "[dev_backend] METHOD TARGET -> STATUS", and one per
// event; it shows each code it sends and hides access tokens unless --show-tokens is given.
#include "console.h"
#include "failures.h"
#include "guarded_server.h"
#include "options.h"
#include "request_guard.h"
#include "routes.h"
#include "signin_store.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <sys/socket.h>

#include <iostream>
#include <set>

namespace
{
constexpr const char* HOST = "127.0.0.1";
constexpr size_t MAX_BODY_BYTES = 16 * 1024;
// Connections the kernel holds for the accepting thread.
constexpr int LISTEN_BACKLOG = 128;
} // namespace

int main (int argc, char** argv)
{
    using namespace dev_backend;

    std::string error;
    const auto options = parse_options (argc, argv, error);

    if (! options || options->help)
    {
        if (! options)
            std::cerr << "SonvellaDevBackend: " << error << "\n";

        print_usage (options ? std::cout : std::cerr);
        return options ? 0 : 2;
    }

    CONSOLE_T console (options->show_tokens);

    if (! options->log_file.empty() && ! console.open_file (options->log_file, error))
    {
        std::cerr << "[dev_backend] cannot write the log " << options->log_file << ": " << error << std::endl;
        return 1;
    }

    FAILURES_T failures;

    for (const auto& rule : options->failures)
        failures.add (rule, error);

    LIMITS_T limits;
    limits.pending_lifetime_s = options->pending_lifetime_s;
    limits.token_lifetime_s = options->token_lifetime_s;
    SIGNIN_STORE_T store (limits, std::set<std::string> (options->invites.begin(), options->invites.end()), options->role,
                          TOKEN_FILE_T (options->token_store));

    if (! options->token_store.empty())
        console.line ("token store " + options->token_store + ": " + std::to_string (store.tokens_loaded()) + " valid token(s)");

    const REQUEST_GUARD_T guard (options->port, MAX_BODY_BYTES, ! options->allow_missing_client);
    // One request a connection (a refused request's body is never read, and must not be taken for
    // the next request), its head and its time bounded, and the connections open at once, so that
    // a slow or flooding local client can neither fill the memory nor keep others waiting.
    GUARDED_SERVER_T server (CONNECTION_BOUNDS_T {}, [&console] (const std::string& event) { console.line (event); });
    server.set_payload_max_length (MAX_BODY_BYTES);
    // cpp-httplib sets SO_REUSEPORT by default, which would let a second server share the port
    // and take part of its connections; one listener per port only.
    socket_t listening = INVALID_SOCKET;
    server.set_socket_options ([&listening] (socket_t sock) {
        int yes = 1;
        ::setsockopt (sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));
        listening = sock;
    });
    server.set_pre_routing_handler ([&guard] (const httplib::Request& req, httplib::Response& res) {
        const auto refusal = guard.check (req);

        if (! refusal)
            return httplib::Server::HandlerResponse::Unhandled;

        res.status = refusal->status;

        if (refusal->status == 405)
            res.set_header ("Allow", "GET, POST");

        const nlohmann::ordered_json body { { "error", refusal->error }, { "message", refusal->message } };
        res.set_content (body.dump(), "application/json");
        return httplib::Server::HandlerResponse::Handled;
    });

    ROUTES_T routes (store, console, failures, "http://" + std::string (HOST) + ":" + std::to_string (options->port));
    routes.add_to (server);
    server.set_logger ([&console] (const httplib::Request& req, const httplib::Response& res) {
        console.line (req.method + " " + console.target (req.target) + " -> " + std::to_string (res.status));
    });

    if (! server.bind_to_port (HOST, options->port))
    {
        std::cerr << "[dev_backend] cannot listen on " << HOST << ":" << options->port << std::endl;
        return 1;
    }

    // The library listens with a backlog of 5: connections that arrive together (the server takes
    // up to 32 at once) while the accepting thread is busy would have their handshakes dropped and
    // wait for the client's retry, a second or more. Listening again raises the backlog.
    ::listen (listening, LISTEN_BACKLOG);

    std::string invited;

    for (const auto& email : options->invites)
        invited += (invited.empty() ? "" : ", ") + email;

    console.line ("invited: " + (invited.empty() ? std::string ("nobody (use --invite)") : invited));

    if (! failures.empty())
        console.line ("chosen failures: " + failures.describe());

    console.line ("listening on http://" + std::string (HOST) + ":" + std::to_string (options->port));
    return server.listen_after_bind() ? 0 : 1;
}
