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
    if (text.empty() || text.size() > 254)
        return false;

    for (const auto c : text)
        if (static_cast<unsigned char> (c) <= 0x20 || static_cast<unsigned char> (c) == 0x7f)
            return false;

    return true;
}

TOKEN_FILE_T::TOKEN_FILE_T (std::string file_path) : path (std::move (file_path)) {}

std::map<std::string, ACCESS_TOKEN_T> TOKEN_FILE_T::load (long long now_s) const
{
    std::map<std::string, ACCESS_TOKEN_T> tokens;

    if (path.empty())
        return tokens;

    std::ifstream in (path);

    for (std::string line; std::getline (in, line);)
    {
        std::istringstream fields (line);
        std::string token, rest;
        ACCESS_TOKEN_T issued;

        if (! (fields >> token >> issued.email >> issued.role >> issued.expires_at) || (fields >> rest))
            continue;

        if (is_field_text (token) && is_field_text (issued.email) && is_field_text (issued.role) && issued.expires_at > now_s)
            tokens[token] = issued;
    }

    return tokens;
}

void TOKEN_FILE_T::append (const std::string& token, const ACCESS_TOKEN_T& issued) const
{
    if (path.empty())
        return;

    const auto fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);

    if (fd < 0)
        return;

    const auto line = token + ' ' + issued.email + ' ' + issued.role + ' ' + std::to_string (issued.expires_at) + '\n';
    // The file holds bearer tokens: readable by its owner only, even if it was made otherwise.
    const auto written = ::fchmod (fd, 0600) == 0 ? ::write (fd, line.data(), line.size()) : -1;
    (void) written;
    ::close (fd);
}
} // namespace dev_backend
