// The Application interface of the application object: its locale, the toolkit it is made with,
// and the id the registry gives it as it embeds the program.
#include "platform/accessibility/linux/atspi_interface.h"

#include <atspi/atspi-constants.h>

#include <cstring>

namespace sonvella
{
namespace
{
DBusMessage* get_locale (const ATSPI_CALL_T& call)
{
    return call.reply_with ([] (DBUS_WRITER_T& out) { out.text ("C"); });
}

// Clients tell which events they listen to; the program sends every event it has.
DBusMessage* take_event_listener (const ATSPI_CALL_T& call)
{
    return call.reply();
}

// No peer-to-peer connection: clients use the accessibility bus.
DBusMessage* refuse_bus_address (const ATSPI_CALL_T& call)
{
    return call.error (DBUS_ERROR_NOT_SUPPORTED, "no direct connections");
}

bool is_application (const ATSPI_CALL_T& call)
{
    return call.handler == nullptr;
}

bool write_application_property (const ATSPI_CALL_T& call, const char* name, DBUS_WRITER_T& out)
{
    const auto is = [name] (const char* property) { return std::strcmp (name, property) == 0; };

    if (is ("ToolkitName"))
        out.variant ("s", [] (DBUS_WRITER_T& v) { v.text ("JUCE"); });
    else if (is ("Version"))
        out.variant ("s", [] (DBUS_WRITER_T& v) { v.text (juce::SystemStats::getJUCEVersion()); });
    else if (is ("AtspiVersion"))
        out.variant ("s", [] (DBUS_WRITER_T& v) { v.text ("2.1"); });
    else if (is ("Id"))
        out.variant ("i", [&call] (DBUS_WRITER_T& v) { v.int32 (call.application_id); });
    else
        return false;

    return true;
}

DBusMessage* set_application_property (const ATSPI_CALL_T& call, const char* name, DBusMessageIter& value)
{
    if (std::strcmp (name, "Id") != 0 || dbus_message_iter_get_arg_type (&value) != DBUS_TYPE_INT32)
        return nullptr;

    dbus_message_iter_get_basic (&value, &call.application_id);
    return call.reply();
}

constexpr ATSPI_METHOD_T APPLICATION_METHODS[] {
    atspi_method_ignoring_arguments ("GetLocale", get_locale),
    atspi_method_ignoring_arguments ("RegisterEventListener", take_event_listener),
    atspi_method_ignoring_arguments ("DeregisterEventListener", take_event_listener),
    atspi_method_ignoring_arguments ("GetApplicationBusAddress", refuse_bus_address),
};
} // namespace

const ATSPI_INTERFACE_T ATSPI_APPLICATION_INTERFACE = ATSPI_INTERFACE_T { ATSPI_DBUS_INTERFACE_APPLICATION, is_application }
                                                          .with_methods (APPLICATION_METHODS)
                                                          .with_properties (write_application_property, set_application_property);
} // namespace sonvella
