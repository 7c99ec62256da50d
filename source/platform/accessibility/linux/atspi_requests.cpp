#include "platform/accessibility/linux/atspi_requests.h"

#include "platform/accessibility/linux/atspi_call.h"

#include <atspi/atspi-constants.h>

#include <cstring>

namespace sonvella
{
namespace
{
constexpr const char* PROPERTIES_INTERFACE = "org.freedesktop.DBus.Properties";

bool same (const char* a, const char* b)
{
    return a != nullptr && b != nullptr && std::strcmp (a, b) == 0;
}

// Every property of the interfaces above: GetAll lists those the asked interface has.
const char* const PROPERTY_NAMES[] = {
    "Name", "Description", "HelpText", "Parent", "ChildCount", "Locale", "AccessibleId", // Accessible
    "ToolkitName", "Version", "AtspiVersion", "Id", // Application
    "NActions", // Action
    "CurrentValue", "MinimumValue", "MaximumValue", "MinimumIncrement", "Text", // Value
    "CharacterCount", "CaretOffset", // Text
};
} // namespace

ATSPI_REQUESTS_T::ATSPI_REQUESTS_T (ATSPI_OBJECTS_T& objects_to_use, juce::String name)
    : objects (objects_to_use),
      application_name (std::move (name))
{
}

DBusMessage* ATSPI_REQUESTS_T::answer (DBusMessage& call)
{
    juce::AccessibilityHandler* handler = nullptr;

    if (! objects.find (dbus_message_get_path (&call), handler))
        return dbus_message_new_error (&call, "org.freedesktop.DBus.Error.UnknownObject", "no such object");

    const char* interface = dbus_message_get_interface (&call);
    const ATSPI_CALL_T request { call, handler, objects, bus_name, application_name };
    DBusMessage* reply = nullptr;

    if (same (interface, PROPERTIES_INTERFACE))
        reply = answer_properties (call, handler);
    else if (same (interface, ATSPI_DBUS_INTERFACE_ACCESSIBLE))
        reply = answer_accessible (request);
    else if (same (interface, ATSPI_DBUS_INTERFACE_APPLICATION) && handler == nullptr)
        reply = answer_application (call);
    else if (same (interface, ATSPI_DBUS_INTERFACE_COMPONENT))
        reply = answer_component (request);
    else if (same (interface, ATSPI_DBUS_INTERFACE_ACTION))
        reply = answer_action (request);
    else if (same (interface, ATSPI_DBUS_INTERFACE_TEXT))
        reply = answer_text (request);
    else if (same (interface, ATSPI_DBUS_INTERFACE_EDITABLE_TEXT))
        reply = answer_editable_text (request);

    if (reply == nullptr)
        reply = dbus_message_new_error (&call, DBUS_ERROR_UNKNOWN_METHOD, "the object has no such method");

    return reply;
}

DBusMessage* ATSPI_REQUESTS_T::answer_application (DBusMessage& call)
{
    if (dbus_message_has_member (&call, "GetLocale"))
    {
        auto* reply = dbus_message_new_method_return (&call);
        DBUS_WRITER_T (*reply).text ("C");
        return reply;
    }

    // Clients tell which events they listen to; the program sends every event it has.
    if (dbus_message_has_member (&call, "RegisterEventListener") || dbus_message_has_member (&call, "DeregisterEventListener"))
        return dbus_message_new_method_return (&call);

    // No peer-to-peer connection: clients use the accessibility bus.
    if (dbus_message_has_member (&call, "GetApplicationBusAddress"))
        return dbus_message_new_error (&call, DBUS_ERROR_NOT_SUPPORTED, "no direct connections");

    return nullptr;
}

bool ATSPI_REQUESTS_T::write_property (DBusMessage& call, juce::AccessibilityHandler* handler, const char* interface,
                                       const char* name, DBUS_WRITER_T& out)
{
    const ATSPI_CALL_T request { call, handler, objects, bus_name, application_name };

    if (same (interface, ATSPI_DBUS_INTERFACE_ACCESSIBLE))
        return write_accessible_property (request, name, out);

    if (same (interface, ATSPI_DBUS_INTERFACE_APPLICATION))
    {
        if (handler != nullptr)
            return false;

        if (same (name, "ToolkitName"))
            out.variant ("s", [] (DBUS_WRITER_T& v) { v.text ("JUCE"); });
        else if (same (name, "Version"))
            out.variant ("s", [] (DBUS_WRITER_T& v) { v.text (juce::SystemStats::getJUCEVersion()); });
        else if (same (name, "AtspiVersion"))
            out.variant ("s", [] (DBUS_WRITER_T& v) { v.text ("2.1"); });
        else if (same (name, "Id"))
            out.variant ("i", [this] (DBUS_WRITER_T& v) { v.int32 (application_id); });
        else
            return false;

        return true;
    }

    if (same (interface, ATSPI_DBUS_INTERFACE_ACTION))
        return write_action_property (request, name, out);

    if (same (interface, ATSPI_DBUS_INTERFACE_VALUE))
        return write_value_property (request, name, out);

    if (same (interface, ATSPI_DBUS_INTERFACE_TEXT))
        return write_text_property (request, name, out);

    return false;
}

DBusMessage* ATSPI_REQUESTS_T::answer_properties (DBusMessage& call, juce::AccessibilityHandler* handler)
{
    const char* interface = nullptr;
    const char* name = nullptr;

    if (dbus_message_has_member (&call, "Get"))
    {
        if (! dbus_message_has_signature (&call, "ss")
            || ! dbus_message_get_args (&call, nullptr, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID))
            return dbus_message_new_error (&call, DBUS_ERROR_INVALID_ARGS, "Get takes an interface and a property");

        auto* reply = dbus_message_new_method_return (&call);
        DBUS_WRITER_T out (*reply);

        if (write_property (call, handler, interface, name, out))
            return reply;

        dbus_message_unref (reply);
        return dbus_message_new_error (&call, DBUS_ERROR_UNKNOWN_PROPERTY, "the object has no such property");
    }

    if (dbus_message_has_member (&call, "GetAll"))
    {
        if (! dbus_message_has_signature (&call, "s") || ! dbus_message_get_args (&call, nullptr, DBUS_TYPE_STRING, &interface, DBUS_TYPE_INVALID))
            return dbus_message_new_error (&call, DBUS_ERROR_INVALID_ARGS, "GetAll takes an interface");

        auto* reply = dbus_message_new_method_return (&call);
        DBUS_WRITER_T (*reply).array ("{sv}", [&] (DBUS_WRITER_T& entries) {
            for (const auto* property : PROPERTY_NAMES)
            {
                // Written into a scratch message first: only the properties the object has are listed.
                auto* scratch = dbus_message_new_method_return (&call);
                DBUS_WRITER_T probe (*scratch);
                const bool has = write_property (call, handler, interface, property, probe);
                dbus_message_unref (scratch);

                if (has)
                    entries.container (DBUS_TYPE_DICT_ENTRY, nullptr, [&] (DBUS_WRITER_T& entry) {
                        entry.text (property);
                        write_property (call, handler, interface, property, entry);
                    });
            }
        });
        return reply;
    }

    if (dbus_message_has_member (&call, "Set"))
    {
        DBusMessageIter arguments, variant;

        if (! dbus_message_has_signature (&call, "ssv") || ! dbus_message_iter_init (&call, &arguments))
            return dbus_message_new_error (&call, DBUS_ERROR_INVALID_ARGS, "Set takes an interface, a property and a value");

        dbus_message_iter_get_basic (&arguments, &interface);
        dbus_message_iter_next (&arguments);
        dbus_message_iter_get_basic (&arguments, &name);
        dbus_message_iter_next (&arguments);
        dbus_message_iter_recurse (&arguments, &variant);

        DBusMessage* reply = nullptr;

        if (handler == nullptr && same (interface, ATSPI_DBUS_INTERFACE_APPLICATION) && same (name, "Id")
            && dbus_message_iter_get_arg_type (&variant) == DBUS_TYPE_INT32)
        {
            dbus_message_iter_get_basic (&variant, &application_id);
            reply = dbus_message_new_method_return (&call);
        }
        else if (same (interface, ATSPI_DBUS_INTERFACE_VALUE))
        {
            reply = set_value_property ({ call, handler, objects, bus_name, application_name }, name, variant);
        }

        return reply != nullptr ? reply : dbus_message_new_error (&call, DBUS_ERROR_PROPERTY_READ_ONLY, "the property cannot be set so");
    }

    return nullptr;
}
} // namespace sonvella
