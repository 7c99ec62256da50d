// One AT-SPI 2 method call on one of the program's objects, as the answers of the interfaces
// (atspi_interface.h) get it: the message, the object it is for, and the program's state that
// replies name.
#pragma once

#include "platform/accessibility/linux/atspi_objects.h"
#include "platform/accessibility/linux/dbus_writer.h"

#include <dbus/dbus.h>

#include <cstdint>
#include <string>

namespace sonvella
{
struct ATSPI_CALL_T
{
    DBusMessage& message;
    // nullptr for the application object.
    juce::AccessibilityHandler* handler;
    ATSPI_OBJECTS_T& objects;
    // The program's unique name on the accessibility bus, which every object reference carries.
    const std::string& bus_name;
    // The application object's name.
    const juce::String& application_name;
    // The application object's id, given by the registry as it embeds the program.
    std::int32_t& application_id;

    DBusMessage* reply() const { return dbus_message_new_method_return (&message); }

    DBusMessage* error (const char* name, const char* text) const
    {
        return dbus_message_new_error (&message, name, text);
    }

    DBusMessage* invalid_arguments() const
    {
        return error (DBUS_ERROR_INVALID_ARGS, "the arguments do not fit the method");
    }

    // The answer to a request to act on a control the user cannot reach now (atspi_mapping.h).
    DBusMessage* out_of_reach() const
    {
        return error (DBUS_ERROR_ACCESS_DENIED, "the control is not showing or not enabled");
    }

    // A reply of one value, written by `fill`.
    template <typename FILL>
    DBusMessage* reply_with (FILL fill) const
    {
        auto* answer = reply();

        if (answer != nullptr)
        {
            DBUS_WRITER_T writer (*answer);
            fill (writer);
        }

        return answer;
    }

    DBusMessage* reply_reference (const juce::AccessibilityHandler* target) const
    {
        return reply_with ([&] (DBUS_WRITER_T& out) { out.reference (bus_name, objects.path_of (target)); });
    }
};
} // namespace sonvella
