// The program's view of the update checker: whether it is ready and how to start a check that
// shows its own windows. The platform implementation sits behind it.
#pragma once

namespace sonvella
{
class UPDATER_INTERFACE_T
{
public:
    virtual ~UPDATER_INTERFACE_T() = default;

    // Starts a check that reports its result in the update library's own windows. Returns at once.
    virtual void check_for_updates_with_ui() = 0;

    // True once the update library has been set up.
    virtual bool is_initialised() = 0;
};

// The process-wide updater, or null when this process has none. The caller does not own it.
UPDATER_INTERFACE_T* get_updater();
} // namespace sonvella
