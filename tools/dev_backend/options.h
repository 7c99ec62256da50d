// The backend's command line: where it listens, whom it invites, how long what it issues lasts,
// where it keeps tokens and its console, the failures chosen for end-to-end runs, and the two
// switches that only tests use. Also its --help text.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace dev_backend
{
struct OPTIONS_T
{
    int port = 18787;
    std::vector<std::string> invites;
    std::string role = "tester";
    long long token_lifetime_s = 24 * 3600;
    long long pending_lifetime_s = 600;
    std::string token_store;
    std::string log_file;
    std::vector<std::string> failures; // ROUTE=KIND[*COUNT], each checked
    bool show_tokens = false;
    bool allow_missing_client = false;
    bool help = false;
};

// The options, or nothing with the reason in `error`.
std::optional<OPTIONS_T> parse_options (int argc, char** argv, std::string& error);

void print_usage (std::ostream& out);
} // namespace dev_backend
