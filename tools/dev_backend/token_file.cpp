/*
 * Reads and writes the token file as whitespace-separated lines of token, e-mail, role and expiry.
 * load keeps the well-formed, unexpired lines, append adds one line per issued token, and rewrite
 * replaces the whole file through a temporary so that a failed write leaves the old file in place.
 * load accepts only fields that pass is_field_text, which keeps every field a single word for its
 * >> reads.
 */
#include "token_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace dev_backend
{
bool is_field_text (const std::string& text)
{
    // Bytes at or below space, which covers control characters, and DEL are refused, so no field
    // can hold whitespace that would split it; bytes from 0x80 up pass.
    if (text.empty() || text.size() > 254)
        return false;

    for (const auto c : text)
        if (static_cast<unsigned char> (c) <= 0x20 || static_cast<unsigned char> (c) == 0x7f)
            return false;

    return true;
}

TOKEN_FILE_T::TOKEN_FILE_T (std::string file_path)
    : path (std::move (file_path))
{
}

std::map<std::string, ACCESS_TOKEN_T> TOKEN_FILE_T::load (long long now_s) const
{
    std::map<std::string, ACCESS_TOKEN_T> tokens;

    // An empty path means no file: load returns nothing, append does nothing and rewrite reports
    // success.
    if (path.empty())
        return tokens;

    std::ifstream in (path);

    for (std::string line; std::getline (in, line);)
    {
        std::istringstream fields (line);
        std::string token, rest;
        ACCESS_TOKEN_T issued;

        // A line with fewer than four fields, a non-numeric expiry or a fifth field is skipped;
        // later lines overwrite earlier ones for the same token.
        if (! (fields >> token >> issued.email >> issued.role >> issued.expires_at) || (fields >> rest))
            continue;

        if (is_field_text (token) && is_field_text (issued.email) && is_field_text (issued.role) && issued.expires_at > now_s)
            tokens[token] = issued;
    }

    return tokens;
}

namespace
{
std::string line_of (const std::string& token, const ACCESS_TOKEN_T& issued)
{
    return token + ' ' + issued.email + ' ' + issued.role + ' ' + std::to_string (issued.expires_at) + '\n';
}

// Writes all of `text` to `fd`, made readable by its owner only first: the file holds bearer tokens.
bool write_private (int fd, const std::string& text)
{
    // fchmod also narrows a file that already existed with wider permissions, since open's mode
    // applies only when it creates the file.
    if (::fchmod (fd, 0600) != 0)
        return false;

    size_t done = 0;

    while (done < text.size())
    {
        const auto written = ::write (fd, text.data() + done, text.size() - done);

        // Any zero or negative return from write ends the whole write as a failure.
        if (written <= 0)
            return false;

        done += static_cast<size_t> (written);
    }

    return true;
}
} // namespace

void TOKEN_FILE_T::append (const std::string& token, const ACCESS_TOKEN_T& issued) const
{
    if (path.empty())
        return;

    // O_NOFOLLOW makes open fail when path is a symbolic link; open and write failures are
    // dropped, and the token then lives in memory only.
    const auto fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);

    if (fd < 0)
        return;

    write_private (fd, line_of (token, issued));
    ::close (fd);
}

bool TOKEN_FILE_T::rewrite (const std::map<std::string, ACCESS_TOKEN_T>& tokens) const
{
    if (path.empty())
        return true;

    const auto temporary = path + ".new";
    ::unlink (temporary.c_str());
    // Unlinking any leftover temporary first lets O_EXCL succeed, so the file opened is one this
    // call created.
    const auto fd = ::open (temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

    if (fd < 0)
        return false;

    std::string text;

    for (const auto& [token, issued] : tokens)
        text += line_of (token, issued);

    const auto written = write_private (fd, text) && ::fsync (fd) == 0;

    // rename swaps in the new file in one step, and only after the data is synced and closed; on
    // any failure the temporary is removed and the old file stays.
    if (::close (fd) != 0 || ! written || ::rename (temporary.c_str(), path.c_str()) != 0)
    {
        ::unlink (temporary.c_str());
        return false;
    }

    return true;
}
} // namespace dev_backend
