// The D-Bus Properties interface of every object: Get, GetAll and Set over the properties of the
// object's other interfaces (each interface's table says which it has and how they read).
#include "platform/accessibility/linux/atspi_interface.h"

#include <cstring>

namespace sonvella
{
namespace
{
// Every property of the interfaces: GetAll lists those the asked interface has.
const char* const PROPERTY_NAMES[] = {
    "Name", "Description", "HelpText", "Parent", "ChildCount", "Locale", "AccessibleId", // Accessible
    "ToolkitName", "Version", "AtspiVersion", "Id", // Application
    "NActions", // Action
    "CurrentValue", "MinimumValue", "MaximumValue", "MinimumIncrement", "Text", // Value
    "CharacterCount", "CaretOffset", // Text
};

// The interface called `name` when the called object offers it, else nullptr.
const ATSPI_INTERFACE_T* offered (const ATSPI_CALL_T& call, const char* name)
{
    const auto* interface = find_atspi_interface (name);
    return interface != nullptr && interface->is_offered (call) ? interface : nullptr;
}

bool write_property (const ATSPI_CALL_T& call, const char* interface_name, const char* name, DBUS_WRITER_T& out)
{
    const auto* interface = offered (call, interface_name);
    return interface != nullptr && interface->write_property != nullptr && interface->write_property (call, name, out);
}

DBusMessage* get (const ATSPI_CALL_T& call, const char* interface, const char* name)
{
    auto* reply = call.reply();

    if (reply == nullptr)
        return nullptr;

    DBUS_WRITER_T out (*reply);

    if (write_property (call, interface, name, out))
        return reply;

    dbus_message_unref (reply);
    return call.error (DBUS_ERROR_UNKNOWN_PROPERTY, "the object has no such property");
}

DBusMessage* get_all (const ATSPI_CALL_T& call, const char* interface)
{
    return call.reply_with ([&] (DBUS_WRITER_T& out) {
        out.array ("{sv}", [&] (DBUS_WRITER_T& entries) {
            for (const auto* property : PROPERTY_NAMES)
            {
                // Written into a scratch message first: only the properties the object has are listed.
                auto* scratch = call.reply();

                if (scratch == nullptr)
                    continue;

                DBUS_WRITER_T probe (*scratch);
                const bool has = write_property (call, interface, property, probe);
                dbus_message_unref (scratch);

                if (has)
                    entries.container (DBUS_TYPE_DICT_ENTRY, nullptr, [&] (DBUS_WRITER_T& entry) {
                        entry.text (property);
                        write_property (call, interface, property, entry);
                    });
            }
        });
    });
}

DBusMessage* set (const ATSPI_CALL_T& call, const char* interface_name, const char* name, DBusMessageIter value)
{
    const auto* interface = offered (call, interface_name);
    auto* reply = interface != nullptr && interface->set_property != nullptr ? interface->set_property (call, name, value) : nullptr;
    return reply != nullptr ? reply : call.error (DBUS_ERROR_PROPERTY_READ_ONLY, "the property cannot be set so");
}

constexpr ATSPI_METHOD_T PROPERTIES_METHODS[] {
    atspi_method<get> ("Get", "Get takes an interface and a property"),
    atspi_method<get_all> ("GetAll", "GetAll takes an interface"),
    atspi_method<set> ("Set", "Set takes an interface, a property and a value"),
};
} // namespace

const ATSPI_INTERFACE_T ATSPI_PROPERTIES_INTERFACE =
    ATSPI_INTERFACE_T { DBUS_INTERFACE_PROPERTIES, offered_by_every_object }.with_methods (PROPERTIES_METHODS);
} // namespace sonvella
