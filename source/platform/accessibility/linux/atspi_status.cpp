/*
 * Reads whether assistive technology is on from the accessibility launcher's messages: a method
 * reply carrying a{sv}, or a PropertiesChanged signal from the launcher's current owner. Both are
 * judged by the IsEnabled and ScreenReaderEnabled booleans. launcher_owner_change yields the new
 * owner of the launcher's name, which is the string status_of_signal expects as launcher. A
 * nullopt result means the message says nothing about the status.
 */
#include "platform/accessibility/linux/atspi_status.h"

#include <cstring>

namespace sonvella
{
namespace
{
bool same (const char* a, const char* b)
{
    return a != nullptr && b != nullptr && std::strcmp (a, b) == 0;
}

// Reads IsEnabled and ScreenReaderEnabled from the a{sv} at `properties`, whose type the message's
// signature has fixed: true when either is a true boolean. A value of any other type says nothing.
bool either_is_on (DBusMessageIter& properties)
{
    // Either property being true turns the result on, and a later false entry cannot turn it off.
    // A dictionary naming neither property gives false.
    bool on = false;
    DBusMessageIter entries;
    dbus_message_iter_recurse (&properties, &entries);

    for (; dbus_message_iter_get_arg_type (&entries) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next (&entries))
    {
        DBusMessageIter entry, value;
        dbus_message_iter_recurse (&entries, &entry);
        const char* name = nullptr;
        dbus_message_iter_get_basic (&entry, &name);

        if (! same (name, "IsEnabled") && ! same (name, "ScreenReaderEnabled"))
            continue;

        dbus_message_iter_next (&entry);
        // The value sits in a variant, and recursing reaches its contents so their real type can
        // be checked.
        dbus_message_iter_recurse (&entry, &value);

        if (dbus_message_iter_get_arg_type (&value) != DBUS_TYPE_BOOLEAN)
            continue;

        dbus_bool_t flag = FALSE;
        dbus_message_iter_get_basic (&value, &flag);
        on = on || flag != FALSE;
    }

    return on;
}
} // namespace

std::optional<bool> status_of_reply (DBusMessage& reply)
{
    DBusMessageIter arguments;

    // An error reply or a reply of another shape gives nullopt rather than false, so the status
    // stays unknown.
    if (dbus_message_get_type (&reply) != DBUS_MESSAGE_TYPE_METHOD_RETURN || ! dbus_message_has_signature (&reply, "a{sv}")
        || ! dbus_message_iter_init (&reply, &arguments))
        return std::nullopt;

    return either_is_on (arguments);
}

// An empty launcher means no owner is known, so every signal is rejected. Otherwise the sender
// must match the launcher's owner.
std::optional<bool> status_of_signal (DBusMessage& signal, const std::string& launcher)
{
    // The changed properties' interface, the changed properties, the names of invalidated ones.
    if (launcher.empty() || ! dbus_message_is_signal (&signal, DBUS_INTERFACE_PROPERTIES, "PropertiesChanged")
        || ! dbus_message_has_path (&signal, LAUNCHER_PATH) || ! dbus_message_has_sender (&signal, launcher.c_str())
        || ! dbus_message_has_signature (&signal, "sa{sv}as"))
        return std::nullopt;

    DBusMessageIter arguments;
    const char* interface = nullptr;

    if (! dbus_message_iter_init (&signal, &arguments))
        return std::nullopt;

    dbus_message_iter_get_basic (&arguments, &interface);

    // A change on another interface of the launcher object does not concern the status.
    if (! same (interface, STATUS_INTERFACE))
        return std::nullopt;

    dbus_message_iter_next (&arguments);
    return either_is_on (arguments);
}

std::optional<std::string> launcher_owner_change (DBusMessage& signal)
{
    const char* name = nullptr;
    const char* old_owner = nullptr;
    const char* new_owner = nullptr;

    // Only the bus sends as DBUS_SERVICE_DBUS: no client can own that name.
    if (! dbus_message_is_signal (&signal, DBUS_INTERFACE_DBUS, "NameOwnerChanged") || ! dbus_message_has_sender (&signal, DBUS_SERVICE_DBUS)
        || ! dbus_message_has_signature (&signal, "sss")
        || ! dbus_message_get_args (&signal, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &old_owner, DBUS_TYPE_STRING,
                                    &new_owner, DBUS_TYPE_INVALID)
        || ! same (name, LAUNCHER_NAME))
        return std::nullopt;

    // An empty new owner means the launcher left the bus. It is still returned, and
    // status_of_signal then rejects every signal.
    return std::string (new_owner);
}
} // namespace sonvella
