// The backend's console: one line per event, each starting "[dev_backend] ", on standard output or
// in a log file readable by its owner only. Every line is escaped as a whole, so text that came in
// a request can neither end a line nor forge one. Access tokens are shown only when asked for.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace dev_backend
{
// The text with printable ASCII kept and every other byte, and the backslash, written as \xNN.
std::string escaped (const std::string& text);

class CONSOLE_T
{
public:
    // Lines go to standard output until `open_file`; tokens appear only with `show_tokens`.
    explicit CONSOLE_T (bool show_tokens);
    ~CONSOLE_T();

    CONSOLE_T (const CONSOLE_T&) = delete;
    CONSOLE_T& operator= (const CONSOLE_T&) = delete;

    // Sends the lines to `path` from now on, created (or emptied) with mode 0600. False, with the
    // reason in `error`, when the file cannot be opened.
    bool open_file (const std::string& path, std::string& error);

    void line (const std::string& text);

    // The token as a line may show it: itself, or "(hidden)".
    std::string token (const std::string& value) const;

    // A request target as a line may show it: the values of its "token" parameters hidden.
    std::string target (const std::string& value) const;

private:
    const bool show_tokens;
    std::mutex mutex;
    std::FILE* file = nullptr;
};
} // namespace dev_backend
