// Failures chosen for end-to-end runs: a route told to answer with a server error, with a body
// that is not JSON, or only after a delay, so a test can show how the program copes with each.
// Given on the command line as ROUTE=KIND[*COUNT], for example
//   /launch/auth/request-code=503       every request-code answers 503 with an HTML page
//   /launch/auth/google/poll=not-json*2 the first two polls answer 200 with an HTML page
//   /launch/verify-token=slow:3000      every token check answers normally after 3 s
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace dev_backend
{
struct FAILURE_T
{
    enum class KIND_E
    {
        server_error,
        not_json,
        slow
    };

    KIND_E kind = KIND_E::server_error;
    int status = 500; // server_error: 500 to 599
    int delay_ms = 0; // slow
    int remaining = -1; // requests still to fail; -1 for all of them
};

class FAILURES_T
{
public:
    // Reads one ROUTE=KIND[*COUNT]; false, with the reason in `error`, when it is not one.
    bool add (const std::string& rule, std::string& error);

    bool empty() const { return chosen.empty(); }

    // The failure the next request of `route` is to show, if one was chosen and is not used up.
    std::optional<FAILURE_T> take (const std::string& route);

    // The chosen failures as given, comma-separated, for the console at start.
    std::string describe() const;

private:
    mutable std::mutex mutex;
    std::map<std::string, FAILURE_T> chosen;
    std::map<std::string, std::string> rules;
};
} // namespace dev_backend
