// Who a client of the backend is, for its per-client limits. Every local client connects from
// 127.0.0.1, so the address names nobody, and nothing in the program's requests is its own alone
// (any local process can send the same header and body). What another process cannot forge is
// the account that owns its end of the connection, which the kernel lists in /proc/net/tcp, or in
// /proc/net/tcp6 with v4-mapped addresses when the client's socket is an AF_INET6 one.
#pragma once

#include <httplib.h>

#include <string>

namespace dev_backend
{
// "uid N" for the account that owns the client's end of the request's connection; "unattributed"
// when the kernel no longer lists that end as an open socket (a client that closed its side at
// once; the program waits for its replies, so its requests are always attributed).
std::string client_account (const httplib::Request& req);
} // namespace dev_backend
