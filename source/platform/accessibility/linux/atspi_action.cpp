// The Action interface: the actions a handler offers (press, toggle, show menu, focus), done through
// JUCE's accessibility actions, the same path a click takes.
#include "platform/accessibility/linux/atspi_interface.h"
#include "platform/accessibility/linux/atspi_mapping.h"

#include <atspi/atspi-constants.h>

namespace sonvella
{
namespace
{
DBusMessage* get_actions (const ATSPI_CALL_T& call)
{
    const auto actions = atspi_actions_of (*call.handler);

    return call.reply_with ([&] (DBUS_WRITER_T& out) {
        out.array ("(sss)", [&] (DBUS_WRITER_T& list) {
            for (const auto& action : actions)
                list.structure ([&] (DBUS_WRITER_T& entry) { entry.text (action.name).text ("").text (""); });
        });
    });
}

// The answer to a method on the action at `index`, made by `answer` from the action; an error for
// an index of no action.
template <typename ANSWER>
DBusMessage* on_action (const ATSPI_CALL_T& call, dbus_int32_t index, ANSWER answer)
{
    const auto actions = atspi_actions_of (*call.handler);

    if (index < 0 || (size_t) index >= actions.size())
        return call.error (DBUS_ERROR_INVALID_ARGS, "no action at that index");

    return answer (actions[(size_t) index]);
}

DBusMessage* do_action (const ATSPI_CALL_T& call, dbus_int32_t index)
{
    return on_action (call, index, [&call] (const ATSPI_ACTION_T& action) {
        if (! is_within_reach (*call.handler))
            return call.out_of_reach();

        // Answered first: the action may change the tree, or open a menu that waits for the user.
        // By the time it runs the control may have gone: it is done only if still within reach.
        auto* answer = call.reply_with ([] (DBUS_WRITER_T& out) { out.boolean (true); });
        juce::MessageManager::callAsync ([component = juce::Component::SafePointer<juce::Component> (&call.handler->getComponent()),
                                          type = action.type] {
            if (component != nullptr)
                if (auto* handler = component->getAccessibilityHandler(); handler != nullptr && is_within_reach (*handler))
                    handler->getActions().invoke (type);
        });
        return answer;
    });
}

DBusMessage* get_name (const ATSPI_CALL_T& call, dbus_int32_t index)
{
    return on_action (call, index, [&call] (const ATSPI_ACTION_T& action) {
        return call.reply_with ([&] (DBUS_WRITER_T& out) { out.text (action.name); });
    });
}

// Actions have no descriptions or key bindings of their own.
DBusMessage* get_empty_text (const ATSPI_CALL_T& call, dbus_int32_t index)
{
    return on_action (call, index, [&call] (const ATSPI_ACTION_T&) {
        return call.reply_with ([] (DBUS_WRITER_T& out) { out.text (""); });
    });
}

bool write_action_property (const ATSPI_CALL_T& call, const char* name, DBUS_WRITER_T& out)
{
    if (juce::String (name) != "NActions")
        return false;

    out.variant ("i", [&] (DBUS_WRITER_T& v) { v.int32 ((std::int32_t) atspi_actions_of (*call.handler).size()); });
    return true;
}

constexpr ATSPI_METHOD_T ACTION_METHODS[] {
    atspi_method_ignoring_arguments ("GetActions", get_actions),
    atspi_method<do_action> ("DoAction"),
    atspi_method<get_name> ("GetName"),
    atspi_method<get_name> ("GetLocalizedName"),
    atspi_method<get_empty_text> ("GetDescription"),
    atspi_method<get_empty_text> ("GetKeyBinding"),
};
} // namespace

const ATSPI_INTERFACE_T ATSPI_ACTION_INTERFACE =
    ATSPI_INTERFACE_T { ATSPI_DBUS_INTERFACE_ACTION, offered_by_controls }.with_methods (ACTION_METHODS).with_properties (write_action_property);
} // namespace sonvella
