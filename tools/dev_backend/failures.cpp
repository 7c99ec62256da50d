/*
 * Turns --fail rules into per-route failures and hands them out to requests. add checks one
 * ROUTE=KIND[*COUNT] string and stores both the parsed FAILURE_T and the rule's text under its
 * route. take counts a limited failure down, and describe joins the stored texts. These three hold
 * the one mutex, so request threads can call them together.
 */
#include "failures.h"

#include <algorithm>
#include <cctype>

namespace dev_backend
{
namespace
{
// The decimal number in `text`, when it is one from `low` to `high`.
std::optional<int> number_in (const std::string& text, int low, int high)
{
    // Nine digits at most keeps std::stoi within int. Requiring only digits refuses signs, spaces
    // and empty text, so stoi cannot throw here.
    if (text.empty() || text.size() > 9 || ! std::all_of (text.begin(), text.end(), [] (unsigned char c) { return std::isdigit (c) != 0; }))
        return std::nullopt;

    const auto value = std::stoi (text);
    return value >= low && value <= high ? std::optional<int> (value) : std::nullopt;
}
} // namespace

bool FAILURES_T::add (const std::string& rule, std::string& error)
{
    const auto equals = rule.find ('=');

    if (equals == std::string::npos || equals == 0 || rule[0] != '/')
    {
        error = "expected ROUTE=KIND[*COUNT] with ROUTE a path such as /launch/auth/request-code";
        return false;
    }

    const auto route = rule.substr (0, equals);
    auto kind = rule.substr (equals + 1);
    FAILURE_T failure;
    const auto star = kind.find ('*');

    // The count is split off first: "slow:3000*2" gives a count of 2 and leaves "slow:3000" as the
    // kind.
    if (star != std::string::npos)
    {
        const auto count = number_in (kind.substr (star + 1), 1, 1000000);

        if (! count)
        {
            error = "COUNT must be a number of requests from 1";
            return false;
        }

        failure.remaining = *count;
        kind.resize (star);
    }

    if (kind == "not-json")
    {
        failure.kind = FAILURE_T::KIND_E::not_json;
    }
    else if (kind.compare (0, 5, "slow:") == 0)
    {
        const auto delay = number_in (kind.substr (5), 1, 600000);

        if (! delay)
        {
            error = "slow:MS takes a delay of 1 to 600000 milliseconds";
            return false;
        }

        failure.kind = FAILURE_T::KIND_E::slow;
        failure.delay_ms = *delay;
    }
    else if (const auto status = number_in (kind, 500, 599))
    {
        failure.kind = FAILURE_T::KIND_E::server_error;
        failure.status = *status;
    }
    else
    {
        error = "KIND must be a status from 500 to 599, not-json or slow:MS";
        return false;
    }

    const std::lock_guard<std::mutex> hold (mutex);
    // A second rule for the same route replaces the first in both maps.
    chosen[route] = failure;
    rules[route] = rule;
    return true;
}

std::optional<FAILURE_T> FAILURES_T::take (const std::string& route)
{
    const std::lock_guard<std::mutex> hold (mutex);
    const auto found = chosen.find (route);

    if (found == chosen.end() || found->second.remaining == 0)
        return std::nullopt;

    // -1 is never counted down, so it fails every request; a count of 2 yields the failure twice,
    // then nothing.
    if (found->second.remaining > 0)
        --found->second.remaining;

    return found->second;
}

std::string FAILURES_T::describe() const
{
    const std::lock_guard<std::mutex> hold (mutex);
    std::string out;

    for (const auto& entry : rules)
        out += (out.empty() ? "" : ", ") + entry.second;

    return out;
}
} // namespace dev_backend
