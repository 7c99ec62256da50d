/*
 * Hands out the process-wide updater that updater_instance() holds, and gives INSTANCE_DELETER_T
 * its deleter for UPDATER_INTERFACE_T.
 */
#include "platform/updates/updater_interface.h"

#include "base/process_instances.h"

namespace sonvella
{
template <>
void INSTANCE_DELETER_T<UPDATER_INTERFACE_T>::operator() (UPDATER_INTERFACE_T* updater) const
{
    delete updater;
}

UPDATER_INTERFACE_T* get_updater()
{
    return updater_instance().get();
}
} // namespace sonvella
