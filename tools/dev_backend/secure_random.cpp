/*
 * Fills buffers from getrandom(2), falling back to /dev/urandom when getrandom fails, and builds
 * hex strings and six-digit codes from those bytes. random_hex and random_code both draw through
 * random_bytes, so when both sources fail, either of them ends the process.
 */
#include "secure_random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace dev_backend
{
namespace
{
bool read_urandom (unsigned char* out, size_t count)
{
    std::ifstream in ("/dev/urandom", std::ios::binary);
    return in.read (reinterpret_cast<char*> (out), static_cast<std::streamsize> (count)).good();
}
} // namespace

void random_bytes (unsigned char* out, size_t count)
{
    size_t filled = 0;

    while (filled < count)
    {
        // getrandom may return fewer bytes than asked, so the loop resumes at out + filled until
        // all count bytes are in.
        const auto got = ::getrandom (out + filled, count - filled, 0);

        if (got > 0)
        {
            filled += static_cast<size_t> (got);
        }
        else if (got < 0 && errno == EINTR)
        {
            continue;
        }
        else
        {
            // Any other failure, or a zero return, hands the unfilled rest to /dev/urandom in a
            // single read.
            if (read_urandom (out + filled, count - filled))
                return;

            std::fprintf (stderr, "[dev_backend] no secure random source (getrandom and /dev/urandom failed)\n");
            std::abort();
        }
    }
}

std::string random_hex (size_t bytes)
{
    static const char* hex = "0123456789abcdef";
    std::string raw (bytes, '\0');
    random_bytes (reinterpret_cast<unsigned char*> (raw.data()), bytes);
    std::string out;
    out.reserve (bytes * 2);

    for (const auto c : raw)
    {
        const auto byte = static_cast<unsigned char> (c);
        out += hex[byte >> 4];
        out += hex[byte & 15];
    }

    return out;
}

std::string random_code()
{
    constexpr uint64_t span = 900000;
    // Values at or above the last whole multiple of `span` are drawn again, so no code is likelier.
    constexpr uint64_t limit = (uint64_t { 1 } << 32) - (uint64_t { 1 } << 32) % span;
    // Starting at limit forces at least one draw; limit works out to 4294800000 (4772 whole
    // spans), so a draw of 5 yields "100005" and a draw of 899999 yields "999999".
    uint64_t value = limit;

    while (value >= limit)
    {
        uint32_t drawn = 0;
        random_bytes (reinterpret_cast<unsigned char*> (&drawn), sizeof (drawn));
        value = drawn;
    }

    return std::to_string (100000 + value % span);
}
} // namespace dev_backend
