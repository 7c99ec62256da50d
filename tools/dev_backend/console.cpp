/*
 * Writes escaped event lines either to standard output or to a log file that only its owner can
 * read. It also hides token values in strings that lines show. One mutex guards the file pointer,
 * so open_file can swap the target while other threads call line. Each line is built and escaped
 * before the lock is taken, so the lock is held only for the write itself.
 */
#include "console.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace dev_backend
{
namespace
{
// Returns -1 for any character that is not a hex digit, which makes decoded_name keep a malformed
// escape as literal text.
int hex_value (char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';

    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;

    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;

    return -1;
}

// A query parameter's name as the server reads it: "+" for a space, "%XX" for a byte.
std::string decoded_name (const std::string& name)
{
    std::string out;

    for (size_t i = 0; i < name.size(); ++i)
    {
        if (name[i] == '+')
        {
            out += ' ';
        }
        else if (name[i] == '%' && i + 2 < name.size() && hex_value (name[i + 1]) >= 0 && hex_value (name[i + 2]) >= 0)
        {
            // Example: "to%6Ben" decodes to "token", so target hides that parameter's value as
            // well.
            out += static_cast<char> (hex_value (name[i + 1]) * 16 + hex_value (name[i + 2]));
            i += 2;
        }
        else
        {
            out += name[i];
        }
    }

    return out;
}
} // namespace

std::string escaped (const std::string& text)
{
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve (text.size());

    for (const auto c : text)
    {
        const auto byte = static_cast<unsigned char> (c);

        // The backslash is escaped too, so a literal "\x41" in the text cannot pass for an escape
        // this function wrote.
        if (byte >= 0x20 && byte < 0x7f && byte != '\\')
        {
            out += c;
        }
        else
        {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }

    return out;
}

CONSOLE_T::CONSOLE_T (bool show_tokens_in_lines)
    : show_tokens (show_tokens_in_lines)
{
}

CONSOLE_T::~CONSOLE_T()
{
    if (file != nullptr)
        std::fclose (file);
}

bool CONSOLE_T::open_file (const std::string& path, std::string& error)
{
    // O_NOFOLLOW refuses a symbolic link at path, and O_TRUNC empties an existing file.
    const auto fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);

    // An existing file keeps its mode on open: narrow it as well.
    if (fd < 0 || ::fchmod (fd, 0600) != 0)
    {
        error = std::strerror (errno);

        if (fd >= 0)
            ::close (fd);

        return false;
    }

    // From here the FILE owns fd. If fdopen fails, fd is still the caller's and is closed by hand.
    auto* opened = ::fdopen (fd, "w");

    if (opened == nullptr)
    {
        error = std::strerror (errno);
        ::close (fd);
        return false;
    }

    // The file is opened before the lock is taken, so callers of line wait only for the swap. The
    // old file is closed under the lock, so no line is written to it afterwards.
    const std::lock_guard<std::mutex> hold (mutex);

    if (file != nullptr)
        std::fclose (file);

    file = opened;
    return true;
}

void CONSOLE_T::line (const std::string& text)
{
    // Escaping the whole text turns any newline from request data into \x0a, so each call writes
    // exactly one line.
    const auto out = "[dev_backend] " + escaped (text) + "\n";
    const std::lock_guard<std::mutex> hold (mutex);

    if (file != nullptr)
    {
        std::fputs (out.c_str(), file);
        std::fflush (file);
    }
    else
    {
        std::cout << out << std::flush;
    }
}

std::string CONSOLE_T::token (const std::string& value) const
{
    return show_tokens ? value : "(hidden)";
}

std::string CONSOLE_T::target (const std::string& value) const
{
    const auto query_start = value.find ('?');

    if (show_tokens || query_start == std::string::npos)
        return value;

    // Example: "/launch/verify-token?token=abc&x=1" becomes
    // "/launch/verify-token?token=(hidden)&x=1". The name keeps its original encoding and only the
    // value is replaced.
    std::string out = value.substr (0, query_start + 1);
    size_t start = query_start + 1;

    for (;;)
    {
        const auto end = value.find ('&', start);
        const auto part = value.substr (start, end == std::string::npos ? std::string::npos : end - start);
        const auto equals = part.find ('=');

        // A part with no "=" is copied unchanged, as is any part whose decoded name is not exactly
        // "token".
        if (equals != std::string::npos && decoded_name (part.substr (0, equals)) == "token")
            out += part.substr (0, equals + 1) + token (part.substr (equals + 1));
        else
            out += part;

        // The separating "&" characters are put back between parts, so everything except the
        // hidden values matches the input.
        if (end == std::string::npos)
            return out;

        out += '&';
        start = end + 1;
    }
}
} // namespace dev_backend
