// What the accessibility bus's launcher (the owner of org.a11y.Bus on the session bus) says about
// the desktop's accessibility, read from its reply to GetAll of org.a11y.Status and from its
// PropertiesChanged signal. Any process of the desktop can send signals, so a message counts only
// when its signature, every key's and value's type and, for a signal, its sender check out.
#pragma once

#include <dbus/dbus.h>

#include <optional>
#include <string>

namespace sonvella
{
inline constexpr const char* LAUNCHER_NAME = "org.a11y.Bus";
inline constexpr const char* LAUNCHER_PATH = "/org/a11y/bus";
inline constexpr const char* STATUS_INTERFACE = "org.a11y.Status";

// The launcher's reply to GetAll: true when IsEnabled or ScreenReaderEnabled is a true boolean,
// false when neither is; nothing for a reply of any other form.
std::optional<bool> status_of_reply (DBusMessage& reply);

// A PropertiesChanged signal of org.a11y.Status on the launcher's path, sent by `launcher` (its
// unique name): true when it turns IsEnabled or ScreenReaderEnabled on; nothing for any other
// message, from any other sender or of any other form.
std::optional<bool> status_of_signal (DBusMessage& signal, const std::string& launcher);

// The bus's NameOwnerChanged signal about the launcher's name: its new owner (empty when the name
// was released); nothing for any other message, or one the bus itself did not send.
std::optional<std::string> launcher_owner_change (DBusMessage& signal);
} // namespace sonvella
