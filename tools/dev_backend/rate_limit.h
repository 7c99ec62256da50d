// How often a key (an e-mail address, the local account of a client) may do something: at most
// `limit` times in any sixty seconds. Keys without events in the last minute are forgotten, and
// no more than `max_keys` are remembered at once. Not thread-safe: its owner holds the lock.
#pragma once

#include <cstddef>
#include <deque>
#include <iterator>
#include <map>
#include <string>

namespace dev_backend
{
class RATE_LIMIT_T
{
public:
    RATE_LIMIT_T (size_t limit, size_t max_keys);

    // True, and the event counted, when `key` has had fewer than `limit` events in the minute
    // before `now_s`; false when it has not, or when `max_keys` other keys are in use.
    bool allow (const std::string& key, long long now_s);

private:
    void forget_before (long long cutoff_s);

    const size_t limit;
    const size_t max_keys;
    std::map<std::string, std::deque<long long>> events;
};
} // namespace dev_backend
