// One AT-SPI 2 method call on one of the program's objects, and the answers of each interface to
// it. Every answer function returns the reply, or nullptr for a member its interface does not
// have; every property writer appends the property's value and returns false for one it does not
// have.
#pragma once

#include "platform/accessibility/linux/atspi_objects.h"
#include "platform/accessibility/linux/dbus_writer.h"

#include <dbus/dbus.h>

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

    bool is (const char* member) const { return dbus_message_has_member (&message, member); }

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

    // Reads the call's arguments as dbus_message_get_args does (types and pointers, without the
    // closing DBUS_TYPE_INVALID): only when they are exactly those, nothing more.
    template <typename... ARGS>
    bool read (ARGS... args) const
    {
        std::string signature;
        append_signature (signature, args...);
        return dbus_message_has_signature (&message, signature.c_str())
            && dbus_message_get_args (&message, nullptr, args..., DBUS_TYPE_INVALID) != FALSE;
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

private:
    static void append_signature (std::string&) {}

    // The basic types' codes are their signature characters.
    template <typename VALUE, typename... REST>
    static void append_signature (std::string& signature, int type, VALUE*, REST... rest)
    {
        signature += (char) type;
        append_signature (signature, rest...);
    }
};

DBusMessage* answer_accessible (const ATSPI_CALL_T& call);
bool write_accessible_property (const ATSPI_CALL_T& call, const char* name, DBUS_WRITER_T& out);

DBusMessage* answer_component (const ATSPI_CALL_T& call);

DBusMessage* answer_action (const ATSPI_CALL_T& call);
bool write_action_property (const ATSPI_CALL_T& call, const char* name, DBUS_WRITER_T& out);

bool write_value_property (const ATSPI_CALL_T& call, const char* name, DBUS_WRITER_T& out);
// The reply to setting a property of the Value interface to `value`; nullptr for a property that
// cannot be set so.
DBusMessage* set_value_property (const ATSPI_CALL_T& call, const char* name, DBusMessageIter& value);

DBusMessage* answer_text (const ATSPI_CALL_T& call);
bool write_text_property (const ATSPI_CALL_T& call, const char* name, DBUS_WRITER_T& out);
DBusMessage* answer_editable_text (const ATSPI_CALL_T& call);
} // namespace sonvella
