#include "client_account.h"

#include <arpa/inet.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

namespace dev_backend
{
namespace
{
// An address as IPv6 bytes: an IPv4 address as its v4-mapped form (::ffff:a.b.c.d), which is how
// a client on an AF_INET6 socket reaches a server listening on 127.0.0.1.
std::optional<in6_addr> as_ipv6 (const std::string& ip)
{
    in6_addr address {};

    if (::inet_pton (AF_INET6, ip.c_str(), &address) == 1)
        return address;

    in_addr v4 {};

    if (::inet_pton (AF_INET, ip.c_str(), &v4) != 1)
        return std::nullopt;

    address.s6_addr[10] = 0xff;
    address.s6_addr[11] = 0xff;
    std::memcpy (&address.s6_addr[12], &v4.s_addr, 4);
    return address;
}

bool is_v4_mapped (const in6_addr& address)
{
    static constexpr std::array<unsigned char, 12> prefix { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff };
    return std::memcmp (address.s6_addr, prefix.data(), prefix.size()) == 0;
}

// An address and port as the kernel's tables write them: each 32-bit word of the address as one
// number in the machine's byte order, then the port, all in hexadecimal. /proc/net/tcp lists the
// IPv4 sockets (one word), /proc/net/tcp6 the IPv6 ones (four words).
std::string listed_address (const unsigned char* bytes, int words, int port)
{
    std::string text;

    for (int i = 0; i < words; ++i)
    {
        uint32_t word = 0;
        std::memcpy (&word, bytes + 4 * i, 4);
        char piece[9];
        std::snprintf (piece, sizeof (piece), "%08X", word);
        text += piece;
    }

    char port_text[6];
    std::snprintf (port_text, sizeof (port_text), "%04X", (unsigned) port);
    return text + ":" + port_text;
}

// The uid the table lists for the open socket whose ends are `local` and `remote`.
std::optional<std::string> listed_owner (const char* table_path, const std::string& local, const std::string& remote)
{
    std::ifstream table (table_path);
    std::string line;

    while (std::getline (table, line))
    {
        // sl local rem st queues timer retransmits uid timeout inode
        std::istringstream fields (line);
        std::string slot, local_end, remote_end, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local_end >> remote_end >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;

        // A socket no process holds any more (inode 0) is listed with uid 0: it says nothing.
        if (local_end == local && remote_end == remote && ! inode.empty() && inode != "0")
            return uid;
    }

    return std::nullopt;
}
} // namespace

std::string client_account (const httplib::Request& req)
{
    // The client's end: its own address is the request's remote one, and it is connected to ours.
    const auto client = as_ipv6 (req.remote_addr);
    const auto server = as_ipv6 (req.local_addr);

    if (! client || ! server)
        return "unattributed";

    if (is_v4_mapped (*client) && is_v4_mapped (*server))
        if (const auto uid = listed_owner ("/proc/net/tcp", listed_address (client->s6_addr + 12, 1, req.remote_port),
                                           listed_address (server->s6_addr + 12, 1, req.local_port)))
            return "uid " + *uid;

    // The client's socket may be of either family whatever ours is: an AF_INET6 socket reaches an
    // IPv4 server through v4-mapped addresses, and tcp6 lists it with them.
    if (const auto uid = listed_owner ("/proc/net/tcp6", listed_address (client->s6_addr, 4, req.remote_port),
                                       listed_address (server->s6_addr, 4, req.local_port)))
        return "uid " + *uid;

    return "unattributed";
}
} // namespace dev_backend
