// The Action interface: the actions a handler offers (press, toggle, show menu, focus), done through
// JUCE's accessibility actions, the same path a click takes.
#include "platform/accessibility/linux/atspi_call.h"
#include "platform/accessibility/linux/atspi_mapping.h"

namespace sonvella
{
DBusMessage* answer_action (const ATSPI_CALL_T& call)
{
    if (call.handler == nullptr)
        return nullptr;

    const auto actions = atspi_actions_of (*call.handler);

    if (call.is ("GetActions"))
    {
        return call.reply_with ([&] (DBUS_WRITER_T& out) {
            out.array ("(sss)", [&] (DBUS_WRITER_T& list) {
                for (const auto& action : actions)
                    list.structure ([&] (DBUS_WRITER_T& entry) { entry.text (action.name).text ("").text (""); });
            });
        });
    }

    const bool by_index = call.is ("DoAction") || call.is ("GetName") || call.is ("GetLocalizedName")
        || call.is ("GetDescription") || call.is ("GetKeyBinding");

    if (! by_index)
        return nullptr;

    dbus_int32_t index = 0;

    if (! call.read (DBUS_TYPE_INT32, &index))
        return call.invalid_arguments();

    if (index < 0 || (size_t) index >= actions.size())
        return call.error (DBUS_ERROR_INVALID_ARGS, "no action at that index");

    const auto& action = actions[(size_t) index];

    if (call.is ("DoAction"))
    {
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
    }

    if (call.is ("GetName") || call.is ("GetLocalizedName"))
        return call.reply_with ([&] (DBUS_WRITER_T& out) { out.text (action.name); });

    return call.reply_with ([] (DBUS_WRITER_T& out) { out.text (""); });
}

bool write_action_property (const ATSPI_CALL_T& call, const char* name, DBUS_WRITER_T& out)
{
    if (call.handler == nullptr || juce::String (name) != "NActions")
        return false;

    out.variant ("i", [&] (DBUS_WRITER_T& v) { v.int32 ((std::int32_t) atspi_actions_of (*call.handler).size()); });
    return true;
}
} // namespace sonvella
