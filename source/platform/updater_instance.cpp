#include "platform/updater_instance.h"

namespace sonvella
{
UPDATER_INTERFACE_T* get_updater()
{
    // No updater is created in this build yet.
    return nullptr;
}
} // namespace sonvella
