// The updater behind UPDATER_INTERFACE_T: sets up the update library (public key, appcast
// address, program details, callbacks) and hands checks to it.
#pragma once

#include "platform/updates/updater_interface.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace sonvella
{
class UPDATER_WIN_T final : public UPDATER_INTERFACE_T
{
public:
    // Configures and starts the update library; afterwards is_initialised() is true.
    UPDATER_WIN_T();
    // Cleans the library up when it was started.
    ~UPDATER_WIN_T() override;

    void check_for_updates_with_ui() override;
    bool is_initialised() override;

private:
    bool initialised = false;

    JUCE_DECLARE_NON_COPYABLE (UPDATER_WIN_T)
};

// The updater for this process; the caller keeps it for as long as update checks may be made.
std::unique_ptr<UPDATER_INTERFACE_T> create_updater();
} // namespace sonvella
