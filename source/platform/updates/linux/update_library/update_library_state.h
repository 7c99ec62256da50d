// A copy of what the Linux update library holds (settings, callbacks, calls made to it, the last
// check's outcome), for diagnostics and tests. Like any loaded library it lives as long as the
// process: each test case runs in a process of its own.
#pragma once

#include "platform/updates/linux/update_library/update_check.h"
#include "update_library_api.h"

#include <map>
#include <string>
#include <vector>

namespace sonvella
{
struct UPDATE_LIBRARY_STATE_T
{
    // The accepted key; empty when none was given or the last one given was refused.
    std::string dsa_pub_pem;
    std::string appcast_url;
    std::wstring company_name;
    std::wstring app_name;
    std::wstring app_version;

    update_library_callback_t did_find_update = nullptr;
    update_library_callback_t did_not_find_update = nullptr;
    update_library_callback_t error = nullptr;
    update_library_callback_t update_skipped = nullptr;
    update_library_callback_t update_cancelled = nullptr;
    update_library_can_shutdown_callback_t can_shutdown = nullptr;
    update_library_callback_t shutdown_request = nullptr;

    // Between win_sparkle_init and win_sparkle_cleanup.
    bool initialised = false;
    // From a check's start until its outcome is reported.
    bool checking = false;

    // The name of every library function called, in order, without its arguments.
    std::vector<std::string> calls;

    // Checks that have ended (whether or not their window was shown), and the last one's outcome.
    int finished_checks = 0;
    CHECK_OUTCOME_T last_outcome;

    // How often the function called `name` was called.
    int call_count (const std::string& name) const;
};

UPDATE_LIBRARY_STATE_T update_library_state();
} // namespace sonvella
