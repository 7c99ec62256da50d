/*
 * Sliding-window limiter in which each key keeps its event times in seconds, oldest first. allow
 * drops times at or before now minus sixty and counts what remains. When a new key would pass
 * max_keys, forget_before erases every key whose events have all aged out, and only then is the
 * new key refused.
 */
#include "rate_limit.h"

namespace dev_backend
{
namespace
{
constexpr long long WINDOW_S = 60;
} // namespace

RATE_LIMIT_T::RATE_LIMIT_T (size_t limit_per_minute, size_t most_keys)
    : limit (limit_per_minute),
      max_keys (most_keys)
{
}

bool RATE_LIMIT_T::allow (const std::string& key, long long now_s)
{
    const auto cutoff_s = now_s - WINDOW_S;
    auto found = events.find (key);

    if (found == events.end())
    {
        if (events.size() >= max_keys)
            forget_before (cutoff_s);

        if (events.size() >= max_keys)
            return false;

        found = events.emplace (key, std::deque<long long>()).first;
    }

    auto& times = found->second;

    // A time equal to the cutoff is dropped: at now 100, an event at 40 no longer counts but one
    // at 41 does.
    while (! times.empty() && times.front() <= cutoff_s)
        times.pop_front();

    if (times.size() >= limit)
        return false;

    times.push_back (now_s);
    return true;
}

void RATE_LIMIT_T::forget_before (long long cutoff_s)
{
    for (auto entry = events.begin(); entry != events.end();)
    {
        auto& times = entry->second;

        while (! times.empty() && times.front() <= cutoff_s)
            times.pop_front();

        entry = times.empty() ? events.erase (entry) : std::next (entry);
    }
}
} // namespace dev_backend
