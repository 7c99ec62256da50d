// Access to the process-wide updater, for the code that starts update checks.
#pragma once

#include "platform/updates/updater_interface.h"

namespace sonvella
{
// The process-wide updater, or null when this process has none. The caller does not own it.
UPDATER_INTERFACE_T* get_updater();
} // namespace sonvella
