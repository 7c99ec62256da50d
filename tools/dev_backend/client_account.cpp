#include "client_account.h"

#include <arpa/inet.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace dev_backend
{
namespace
{
// An IPv4 address and port as /proc/net/tcp writes them: the address's four bytes as one number in
// the machine's byte order, then the port, both in hexadecimal.
std::string listed_address (const std::string& ip, int port)
{
    in_addr address {};

    if (::inet_pton (AF_INET, ip.c_str(), &address) != 1)
        return {};

    char text[16];
    std::snprintf (text, sizeof (text), "%08X:%04X", address.s_addr, (unsigned) port);
    return text;
}
} // namespace

std::string client_account (const httplib::Request& req)
{
    // The client's end: its own address is the request's remote one, and it is connected to ours.
    const auto client_end = listed_address (req.remote_addr, req.remote_port);
    const auto server_end = listed_address (req.local_addr, req.local_port);
    std::ifstream table ("/proc/net/tcp");
    std::string line;

    if (! client_end.empty() && ! server_end.empty())
    {
        while (std::getline (table, line))
        {
            // sl local rem st queues timer retransmits uid timeout inode
            std::istringstream fields (line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;

            // A socket no process holds any more (inode 0) is listed with uid 0: it says nothing.
            if (local == client_end && remote == server_end && ! inode.empty() && inode != "0")
                return "uid " + uid;
        }
    }

    return "unattributed";
}
} // namespace dev_backend
