/*
 * Returns the raw pointer held by the process-wide updater holder; callers do not own it.
 */
#include "platform/updater_instance.h"

#include "shell/process_instances.h"

namespace sonvella
{
UPDATER_INTERFACE_T* get_updater()
{
    return updater_instance().get();
}
} // namespace sonvella
