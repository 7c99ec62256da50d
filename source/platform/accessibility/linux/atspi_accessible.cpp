// The Accessible interface, which every object has: name, role, states, the tree around it.
#include "platform/accessibility/linux/atspi_interface.h"
#include "platform/accessibility/linux/atspi_mapping.h"

#include <atspi/atspi-constants.h>

namespace sonvella
{
namespace
{
// A null handler stands for the application object itself, which reports the application role;
// every other object takes its role from the mapping.
std::uint32_t role_number (const ATSPI_CALL_T& call)
{
    return call.handler == nullptr ? (std::uint32_t) ATSPI_ROLE_APPLICATION : atspi_role_of (*call.handler);
}

// The application object offers Accessible and Application. A control offers Accessible and
// Component, plus Action when it has at least one action and Value when it has a value. It also
// offers Text when it has text, and EditableText too unless that text is read-only.
juce::StringArray interface_names (const juce::AccessibilityHandler* handler)
{
    if (handler == nullptr)
        return { ATSPI_DBUS_INTERFACE_ACCESSIBLE, ATSPI_DBUS_INTERFACE_APPLICATION };

    juce::StringArray names { ATSPI_DBUS_INTERFACE_ACCESSIBLE, ATSPI_DBUS_INTERFACE_COMPONENT };

    if (! atspi_actions_of (*handler).empty())
        names.add (ATSPI_DBUS_INTERFACE_ACTION);

    if (handler->getValueInterface() != nullptr)
        names.add (ATSPI_DBUS_INTERFACE_VALUE);

    if (auto* text = handler->getTextInterface())
    {
        names.add (ATSPI_DBUS_INTERFACE_TEXT);

        if (! text->isReadOnly())
            names.add (ATSPI_DBUS_INTERFACE_EDITABLE_TEXT);
    }

    return names;
}

// Each child is sent as a (bus name, object path) pair, in the order children_of gives them.
DBusMessage* get_children (const ATSPI_CALL_T& call)
{
    return call.reply_with ([&] (DBUS_WRITER_T& out) {
        out.array ("(so)", [&] (DBUS_WRITER_T& list) {
            for (auto* child : ATSPI_OBJECTS_T::children_of (call.handler))
                list.reference (call.bus_name, call.objects.path_of (child));
        });
    });
}

DBusMessage* get_child_at_index (const ATSPI_CALL_T& call, dbus_int32_t index)
{
    const auto children = ATSPI_OBJECTS_T::children_of (call.handler);

    // A negative or too large index is an error, not an empty reply: with three children, index 3
    // fails.
    if (index < 0 || (size_t) index >= children.size())
        return call.error (DBUS_ERROR_INVALID_ARGS, "no child at that index");

    return call.reply_reference (children[(size_t) index]);
}

DBusMessage* get_index_in_parent (const ATSPI_CALL_T& call)
{
    // The application object has no parent, so it answers -1.
    const auto index = call.handler == nullptr ? -1 : ATSPI_OBJECTS_T::index_in_parent (*call.handler);
    return call.reply_with ([&] (DBUS_WRITER_T& out) { out.int32 (index); });
}

DBusMessage* get_role (const ATSPI_CALL_T& call)
{
    return call.reply_with ([&] (DBUS_WRITER_T& out) { out.uint32 (role_number (call)); });
}

DBusMessage* get_role_name (const ATSPI_CALL_T& call)
{
    return call.reply_with ([&] (DBUS_WRITER_T& out) { out.text (atspi_role_name (role_number (call))); });
}

DBusMessage* get_state (const ATSPI_CALL_T& call)
{
    // The state set is two 32-bit words of bits; the application object sends both as zero, an
    // empty set.
    const auto states = call.handler == nullptr ? std::array<std::uint32_t, 2> {} : atspi_states_of (*call.handler);

    return call.reply_with ([&] (DBUS_WRITER_T& out) {
        out.array ("u", [&] (DBUS_WRITER_T& words) {
            words.uint32 (states[0]);
            words.uint32 (states[1]);
        });
    });
}

DBusMessage* get_attributes (const ATSPI_CALL_T& call)
{
    // No attributes or relations are kept, so this reply and the relation set's are empty
    // collections of the right type.
    return call.reply_with ([] (DBUS_WRITER_T& out) { out.empty_attributes(); });
}

DBusMessage* get_relation_set (const ATSPI_CALL_T& call)
{
    return call.reply_with ([] (DBUS_WRITER_T& out) { out.array ("(ua(so))", [] (DBUS_WRITER_T&) {}); });
}

DBusMessage* get_application (const ATSPI_CALL_T& call)
{
    // Every object names the application object here, which is the null handler, as in
    // role_number.
    return call.reply_reference (nullptr);
}

DBusMessage* get_interfaces (const ATSPI_CALL_T& call)
{
    return call.reply_with ([&] (DBUS_WRITER_T& out) {
        out.array ("s", [&] (DBUS_WRITER_T& list) {
            for (const auto& name : interface_names (call.handler))
                list.text (name);
        });
    });
}

// Returns false for a property this interface does not have; otherwise writes its value as a
// variant and returns true.
bool write_accessible_property (const ATSPI_CALL_T& call, const char* name, DBUS_WRITER_T& out)
{
    const juce::String property (name);
    auto* handler = call.handler;

    // The application object's name is the program's name; a control's name comes from the
    // mapping, which is also given the program's name.
    if (property == "Name")
        out.variant ("s", [&] (DBUS_WRITER_T& v) { v.text (handler == nullptr ? call.application_name : atspi_name_of (*handler, call.application_name)); });
    else if (property == "Description")
        out.variant ("s", [&] (DBUS_WRITER_T& v) { v.text (handler == nullptr ? juce::String() : handler->getDescription()); });
    else if (property == "HelpText")
        out.variant ("s", [&] (DBUS_WRITER_T& v) { v.text (handler == nullptr ? juce::String() : handler->getHelp()); });
    else if (property == "Locale")
        out.variant ("s", [] (DBUS_WRITER_T& v) { v.text ("C"); });
    else if (property == "AccessibleId")
        out.variant ("s", [&] (DBUS_WRITER_T& v) { v.text (handler == nullptr ? juce::String() : handler->getComponent().getComponentID()); });
    else if (property == "ChildCount")
        out.variant ("i", [&] (DBUS_WRITER_T& v) { v.int32 ((std::int32_t) ATSPI_OBJECTS_T::children_of (handler).size()); });
    else if (property == "Parent")
        out.variant ("(so)", [&] (DBUS_WRITER_T& v) {
            // The application object's parent is the desktop reference that embed stored from the
            // registry's reply; a control's parent comes from parent_of.
            if (handler == nullptr)
                v.reference (call.objects.desktop_bus_name, call.objects.desktop_path);
            else
                v.reference (call.bus_name, call.objects.path_of (ATSPI_OBJECTS_T::parent_of (*handler)));
        });
    else
        return false;

    return true;
}

constexpr ATSPI_METHOD_T ACCESSIBLE_METHODS[] {
    // GetChildAtIndex reads its index argument and the others take none. GetLocalizedRoleName
    // shares get_role_name, so role names are not translated.
    atspi_method_ignoring_arguments ("GetChildren", get_children),
    atspi_method<get_child_at_index> ("GetChildAtIndex"),
    atspi_method_ignoring_arguments ("GetIndexInParent", get_index_in_parent),
    atspi_method_ignoring_arguments ("GetRole", get_role),
    atspi_method_ignoring_arguments ("GetRoleName", get_role_name),
    atspi_method_ignoring_arguments ("GetLocalizedRoleName", get_role_name),
    atspi_method_ignoring_arguments ("GetState", get_state),
    atspi_method_ignoring_arguments ("GetAttributes", get_attributes),
    atspi_method_ignoring_arguments ("GetRelationSet", get_relation_set),
    atspi_method_ignoring_arguments ("GetApplication", get_application),
    atspi_method_ignoring_arguments ("GetInterfaces", get_interfaces),
};
} // namespace

// Offered by every object, the application object included.
const ATSPI_INTERFACE_T ATSPI_ACCESSIBLE_INTERFACE =
    ATSPI_INTERFACE_T { ATSPI_DBUS_INTERFACE_ACCESSIBLE, offered_by_every_object }.with_methods (ACCESSIBLE_METHODS).with_properties (write_accessible_property);
} // namespace sonvella
