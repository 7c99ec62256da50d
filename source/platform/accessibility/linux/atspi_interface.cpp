/*
 * Looks up an interface table by its D-Bus name and a method within a table by its member name.
 * Both lookups scan in order and compare strings exactly, and a null name on either side never
 * matches.
 */
#include "platform/accessibility/linux/atspi_interface.h"

#include <cstring>

namespace sonvella
{
namespace
{
bool same (const char* a, const char* b)
{
    return a != nullptr && b != nullptr && std::strcmp (a, b) == 0;
}

// These are the tables find_atspi_interface can return. An interface left out of this list is
// unknown to every request, and when two tables share a name the earlier one wins.
const ATSPI_INTERFACE_T* const INTERFACES[] = {
    &ATSPI_PROPERTIES_INTERFACE,
    &ATSPI_ACCESSIBLE_INTERFACE,
    &ATSPI_APPLICATION_INTERFACE,
    &ATSPI_COMPONENT_INTERFACE,
    &ATSPI_ACTION_INTERFACE,
    &ATSPI_VALUE_INTERFACE,
    &ATSPI_TEXT_INTERFACE,
    &ATSPI_EDITABLE_TEXT_INTERFACE,
};
} // namespace

const ATSPI_METHOD_T* ATSPI_INTERFACE_T::find (const char* member) const
{
    for (std::size_t i = 0; i < method_count; ++i)
        if (same (methods[i].name, member))
            return &methods[i];

    return nullptr;
}

const ATSPI_INTERFACE_T* find_atspi_interface (const char* name)
{
    for (const auto* interface : INTERFACES)
        if (same (interface->name, name))
            return interface;

    return nullptr;
}
} // namespace sonvella
