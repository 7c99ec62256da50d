// Issued access tokens, and the optional file that keeps them across restarts of the backend:
// one "TOKEN EMAIL ROLE EXPIRES_AT" line per token, readable by its owner only.
#pragma once

#include <map>
#include <string>

namespace dev_backend
{
struct ACCESS_TOKEN_T
{
    std::string email;
    std::string role;
    long long expires_at = 0; // seconds since the epoch
};

// True for text a token file can hold in one field: 1 to 254 printable characters, no space.
bool is_field_text (const std::string& text);

class TOKEN_FILE_T
{
public:
    // No path: nothing is read or kept.
    explicit TOKEN_FILE_T (std::string path);

    bool in_use() const { return ! path.empty(); }
    const std::string& where() const { return path; }

    // The file's tokens that are well formed and still valid at `now_s`; later lines win.
    std::map<std::string, ACCESS_TOKEN_T> load (long long now_s) const;

    // Appends one token; the file is created with mode 0600.
    void append (const std::string& token, const ACCESS_TOKEN_T& issued) const;

    // Replaces the file by one holding just `tokens` (at start, so expired lines do not pile up).
    // False when the new file cannot be written; the old one then stays.
    bool rewrite (const std::map<std::string, ACCESS_TOKEN_T>& tokens) const;

private:
    const std::string path;
};
} // namespace dev_backend
