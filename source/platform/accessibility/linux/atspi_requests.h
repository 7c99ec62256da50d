// Answers the AT-SPI 2 method calls that clients make on the program's objects: the Accessible
// interface of every object, the application's own interface, Component, Action, Value, Text and
// EditableText where a handler has them, and D-Bus properties, each from its interface's table
// (atspi_interface.h). Runs on the message thread.
#pragma once

#include "platform/accessibility/linux/atspi_objects.h"

#include <dbus/dbus.h>

#include <string>

namespace sonvella
{
class ATSPI_REQUESTS_T
{
public:
    ATSPI_REQUESTS_T (ATSPI_OBJECTS_T& objects, juce::String application_name);

    // The program's unique name on the bus, which every object reference carries.
    void set_bus_name (std::string name) { bus_name = std::move (name); }

    // The reply to a method call on one of the program's object paths: an error reply for an
    // object, interface or member that is not there or for arguments that do not fit. The caller
    // owns the reply; nullptr only when memory ran out.
    DBusMessage* answer (DBusMessage& message);

private:
    ATSPI_OBJECTS_T& objects;
    juce::String application_name;
    std::string bus_name;
    // Given by the registry as it embeds the program.
    std::int32_t application_id = 0;
};
} // namespace sonvella
