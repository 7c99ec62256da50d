// Appends values to a D-Bus message: strings, numbers, object references "(so)", variants and
// containers filled by a function. Every string goes out as well-formed UTF-8 (libdbus aborts the
// program on anything else): a juce::String keeps whatever bytes it was made from without a check.
#pragma once

#include "base/text/strict_text.h"

#include <dbus/dbus.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace sonvella
{
class DBUS_WRITER_T
{
public:
    explicit DBUS_WRITER_T (DBusMessage& message) { dbus_message_iter_init_append (&message, &iter); }

    DBUS_WRITER_T& text (const juce::String& value) { return text (value.toRawUTF8()); }
    DBUS_WRITER_T& text (const char* value)
    {
        const auto size = std::strlen (value);

        if (is_strict_utf8 (value, size))
            return basic (DBUS_TYPE_STRING, &value);

        // Each ill-formed sequence reads as U+FFFD.
        const auto valid = valid_utf8_of (value, size);
        const char* repaired = valid.c_str();
        return basic (DBUS_TYPE_STRING, &repaired);
    }
    DBUS_WRITER_T& int32 (std::int32_t value) { return basic (DBUS_TYPE_INT32, &value); }
    DBUS_WRITER_T& uint32 (std::uint32_t value) { return basic (DBUS_TYPE_UINT32, &value); }
    DBUS_WRITER_T& int16 (std::int16_t value) { return basic (DBUS_TYPE_INT16, &value); }
    DBUS_WRITER_T& number (double value) { return basic (DBUS_TYPE_DOUBLE, &value); }

    DBUS_WRITER_T& boolean (bool value)
    {
        const dbus_bool_t flag = value ? TRUE : FALSE;
        return basic (DBUS_TYPE_BOOLEAN, &flag);
    }

    // An AT-SPI object reference: the owner's bus name and the object's path.
    DBUS_WRITER_T& reference (const std::string& bus_name, const std::string& path)
    {
        return structure ([&] (DBUS_WRITER_T& inner) {
            const char* object = path.c_str();
            inner.text (bus_name.c_str());
            inner.basic (DBUS_TYPE_OBJECT_PATH, &object);
        });
    }

    // A container of the given type ('a' with the element signature, 'v' with the value's,
    // 'r' for a structure, 'e' for a dictionary entry) whose contents `fill` appends.
    DBUS_WRITER_T& container (int type, const char* signature, const std::function<void (DBUS_WRITER_T&)>& fill)
    {
        DBUS_WRITER_T inner;
        dbus_message_iter_open_container (&iter, type, signature, &inner.iter);
        fill (inner);
        dbus_message_iter_close_container (&iter, &inner.iter);
        return *this;
    }

    DBUS_WRITER_T& structure (const std::function<void (DBUS_WRITER_T&)>& fill)
    {
        return container (DBUS_TYPE_STRUCT, nullptr, fill);
    }

    DBUS_WRITER_T& variant (const char* signature, const std::function<void (DBUS_WRITER_T&)>& fill)
    {
        return container (DBUS_TYPE_VARIANT, signature, fill);
    }

    DBUS_WRITER_T& array (const char* element_signature, const std::function<void (DBUS_WRITER_T&)>& fill)
    {
        return container (DBUS_TYPE_ARRAY, element_signature, fill);
    }

    // A string-to-string dictionary of no entries, as attributes that the program does not set.
    DBUS_WRITER_T& empty_attributes()
    {
        return array ("{ss}", [] (DBUS_WRITER_T&) {});
    }

private:
    DBUS_WRITER_T() = default;

    DBUS_WRITER_T& basic (int type, const void* value)
    {
        dbus_message_iter_append_basic (&iter, type, value);
        return *this;
    }

    DBusMessageIter iter {};
};
} // namespace sonvella
