/*
 * Routes each method call through fixed steps: the object path, then the interface and whether the
 * object offers it, then the member, the interface's refusal, and the argument signature. Only
 * after all of these does the method's answer run. A failure at any step returns an error reply
 * and skips the rest.
 */
#include "platform/accessibility/linux/atspi_requests.h"

#include "platform/accessibility/linux/atspi_interface.h"

namespace sonvella
{
ATSPI_REQUESTS_T::ATSPI_REQUESTS_T (ATSPI_OBJECTS_T& objects_to_use, juce::String name)
    : objects (objects_to_use),
      application_name (std::move (name))
{
}

DBusMessage* ATSPI_REQUESTS_T::answer (DBusMessage& message)
{
    juce::AccessibilityHandler* handler = nullptr;

    if (! objects.find (dbus_message_get_path (&message), handler))
        return dbus_message_new_error (&message, "org.freedesktop.DBus.Error.UnknownObject", "no such object");

    // Bundles everything an answer may need, with handler set to nullptr for the application.
    const ATSPI_CALL_T call { message, handler, objects, bus_name, application_name, application_id };
    const auto* interface = find_atspi_interface (dbus_message_get_interface (&message));
    const auto* method = interface != nullptr && interface->is_offered (call) ? interface->find (dbus_message_get_member (&message)) : nullptr;

    if (method == nullptr)
        return call.error (DBUS_ERROR_UNKNOWN_METHOD, "the object has no such method");

    // The refusal runs before the signature check, so a refused call gets the refusal even when
    // its arguments are wrong.
    if (interface->refusal != nullptr)
        if (auto* refusal = interface->refusal (call, *method))
            return refusal;

    if (method->signature != nullptr && ! dbus_message_has_signature (&message, method->signature))
        return method->wrong_arguments_text != nullptr ? call.error (DBUS_ERROR_INVALID_ARGS, method->wrong_arguments_text)
                                                       : call.invalid_arguments();

    return method->answer (call);
}
} // namespace sonvella
