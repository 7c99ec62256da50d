// One D-Bus interface of the program's objects as a table: whether an object offers it, its
// methods (name, argument signature, answer) and its properties. The request handler finds the
// method, refuses arguments that do not fit its signature and reads those that do, in one place
// for every interface; an answer gets its arguments as typed parameters.
#pragma once

#include "platform/accessibility/linux/atspi_call.h"

#include <cstddef>
#include <tuple>
#include <type_traits>

namespace sonvella
{
struct ATSPI_METHOD_T
{
    const char* name;
    // The arguments' D-Bus signature; nullptr for a method that reads none and ignores any given.
    const char* signature;
    // Called only with arguments that fit the signature.
    DBusMessage* (*answer) (const ATSPI_CALL_T& call);
    // The text of the error for arguments that do not fit; nullptr for the usual one.
    const char* wrong_arguments_text;
};

// Made up from its name and the test of whether an object offers it, then the parts it has:
//     ATSPI_INTERFACE_T { name, has_text }.with_methods (TEXT_METHODS).with_properties (write_text_property)
struct ATSPI_INTERFACE_T
{
    const char* name;
    // Whether the called object has the interface; on any other, its methods are unknown.
    bool (*is_offered) (const ATSPI_CALL_T& call);
    const ATSPI_METHOD_T* methods = nullptr;
    std::size_t method_count = 0;
    // A refusal of a method in the object's present state, given before the arguments are read;
    // nullptr when the call may go on. Null when the interface never refuses.
    DBusMessage* (*refusal) (const ATSPI_CALL_T& call, const ATSPI_METHOD_T& method) = nullptr;
    // Appends the value of a property of the interface; false for a property it does not have.
    // Null for an interface without properties.
    bool (*write_property) (const ATSPI_CALL_T& call, const char* name, DBUS_WRITER_T& out) = nullptr;
    // The reply to setting a property to `value`; nullptr for a property that cannot be set so.
    // Null for an interface whose properties are all read only.
    DBusMessage* (*set_property) (const ATSPI_CALL_T& call, const char* name, DBusMessageIter& value) = nullptr;

    template <std::size_t COUNT>
    constexpr ATSPI_INTERFACE_T with_methods (const ATSPI_METHOD_T (&table)[COUNT]) const
    {
        auto copy = *this;
        copy.methods = table;
        copy.method_count = COUNT;
        return copy;
    }

    constexpr ATSPI_INTERFACE_T with_refusal (decltype (refusal) refuse) const
    {
        auto copy = *this;
        copy.refusal = refuse;
        return copy;
    }

    constexpr ATSPI_INTERFACE_T with_properties (decltype (write_property) write, decltype (set_property) set = nullptr) const
    {
        auto copy = *this;
        copy.write_property = write;
        copy.set_property = set;
        return copy;
    }

    // The method called `member`, or nullptr.
    const ATSPI_METHOD_T* find (const char* member) const;
};

namespace atspi_arguments
{
// The signature character of each argument type an answer may take; a DBusMessageIter is a
// variant, positioned on its contents.
template <typename VALUE>
struct CODE_T;
template <>
struct CODE_T<dbus_int32_t>
{
    static constexpr char value = DBUS_TYPE_INT32_AS_STRING[0];
};
template <>
struct CODE_T<dbus_uint32_t>
{
    static constexpr char value = DBUS_TYPE_UINT32_AS_STRING[0];
};
template <>
struct CODE_T<const char*>
{
    static constexpr char value = DBUS_TYPE_STRING_AS_STRING[0];
};
template <>
struct CODE_T<DBusMessageIter>
{
    static constexpr char value = DBUS_TYPE_VARIANT_AS_STRING[0];
};

// Reads the argument under `arguments` and moves on to the next.
template <typename VALUE>
VALUE next (DBusMessageIter& arguments)
{
    VALUE value {};

    if constexpr (std::is_same_v<VALUE, DBusMessageIter>)
        dbus_message_iter_recurse (&arguments, &value);
    else
        dbus_message_iter_get_basic (&arguments, &value);

    dbus_message_iter_next (&arguments);
    return value;
}

template <auto ANSWER>
struct TYPED_T;

// An answer taking its arguments as parameters: the signature follows from their types.
template <typename... ARGS, DBusMessage* (*ANSWER) (const ATSPI_CALL_T&, ARGS...)>
struct TYPED_T<ANSWER>
{
    static constexpr char signature[] = { CODE_T<ARGS>::value..., '\0' };

    static DBusMessage* answer (const ATSPI_CALL_T& call)
    {
        DBusMessageIter arguments {};
        dbus_message_iter_init (&call.message, &arguments);
        // Braces read the arguments in order.
        const std::tuple<ARGS...> values { next<ARGS> (arguments)... };
        return std::apply ([&call] (auto... value) { return ANSWER (call, value...); }, values);
    }
};
} // namespace atspi_arguments

// A method whose arguments are the parameters of `ANSWER` after the call.
template <auto ANSWER>
constexpr ATSPI_METHOD_T atspi_method (const char* name, const char* wrong_arguments_text = nullptr)
{
    using TYPED = atspi_arguments::TYPED_T<ANSWER>;
    return { name, TYPED::signature, &TYPED::answer, wrong_arguments_text };
}

// A method that reads no arguments and ignores any given.
constexpr ATSPI_METHOD_T atspi_method_ignoring_arguments (const char* name, DBusMessage* (*answer) (const ATSPI_CALL_T& call))
{
    return { name, nullptr, answer, nullptr };
}

// Tests of whether an object offers an interface: every object, and every object but the
// application (each control of the program's windows).
inline bool offered_by_every_object (const ATSPI_CALL_T&)
{
    return true;
}

inline bool offered_by_controls (const ATSPI_CALL_T& call)
{
    return call.handler != nullptr;
}

// The interfaces, each defined beside its answers.
extern const ATSPI_INTERFACE_T ATSPI_ACCESSIBLE_INTERFACE;
extern const ATSPI_INTERFACE_T ATSPI_APPLICATION_INTERFACE;
extern const ATSPI_INTERFACE_T ATSPI_COMPONENT_INTERFACE;
extern const ATSPI_INTERFACE_T ATSPI_ACTION_INTERFACE;
extern const ATSPI_INTERFACE_T ATSPI_VALUE_INTERFACE;
extern const ATSPI_INTERFACE_T ATSPI_TEXT_INTERFACE;
extern const ATSPI_INTERFACE_T ATSPI_EDITABLE_TEXT_INTERFACE;
// org.freedesktop.DBus.Properties: Get, GetAll and Set over the others' properties.
extern const ATSPI_INTERFACE_T ATSPI_PROPERTIES_INTERFACE;

// The interface called `name` among those above, or nullptr.
const ATSPI_INTERFACE_T* find_atspi_interface (const char* name);
} // namespace sonvella
