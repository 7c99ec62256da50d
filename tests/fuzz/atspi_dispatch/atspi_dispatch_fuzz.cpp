// The screen-reader bridge's dispatch: any bytes, demarshalled by libdbus as one message (as the
// bridge's connection reads it off the bus), handed to the code a bus delivers it to. A method
// call goes to the request handler of the accessibility bus's objects, with the program's main
// view behind it (the tree of every screen, one of them shown: the one the message's serial
// picks); a signal goes to the readers of the launcher's status and of the bus's name changes; a
// reply to the reader of the launcher's status. Beyond "no fault": every call gets a reply that
// libdbus can send (well-formed, its strings UTF-8), and after the actions it set off have run,
// every field of every screen still keeps its rules (well-formed text, the code 6 digits, the
// e-mail 320 bytes).
#include "flow/app_context.h"
#include "flow/view_states/view_state.h"
#include "platform/accessibility/linux/atspi_objects.h"
#include "platform/accessibility/linux/atspi_requests.h"
#include "platform/accessibility/linux/atspi_status.h"
#include "view/controls/text_input_rules.h"
#include "view/mvp_view_component.h"
#include "view/renderer/figma_node_renderer.h"

#include "fuzz/fuzz_support.h"
#include "support/desktop_host.h"
#include "support/fake_browser.h"
#include "support/x_errors.h"
#include "view/mvp_view_access.h"

#include <dbus/dbus.h>

#include <memory>

using namespace sonvella;

namespace
{
// The launcher's unique name, as the bridge learns it from the launcher's reply.
const std::string LAUNCHER = ":1.7";

// Every object of every screen, numbered in one fixed order (the screens by state, each depth
// first), so that an input names the same object in every run.
void number_objects (juce::Component& component, ATSPI_OBJECTS_T& objects)
{
    if (auto* handler = component.getAccessibilityHandler())
        objects.path_of (handler);

    for (auto* child : component.getChildren())
        number_objects (*child, objects);
}

struct PROGRAM_T
{
    PROGRAM_T()
    {
        view.setSize (1280, 720);
        objects.path_of (window.window.getAccessibilityHandler());

        for (int32_t state = 0; state < VIEW_STATE_COUNT; ++state)
        {
            const auto& views = test::MVP_VIEW::state_views (view);

            if (const auto found = views.find (state); found != views.end())
                number_objects (*found->second.root, objects);
        }

        requests.set_bus_name (":1.1");
    }

    void show (int32_t state)
    {
        context.set_current_state (state);
        settle();
    }

    // Runs what the input set off on the message thread (actions are done after their reply),
    // then closes any menu an action opened.
    void settle()
    {
        for (int round = 0; round < 2; ++round)
        {
            auto done = std::make_shared<bool> (false);
            juce::MessageManager::callAsync ([done] { *done = true; });
            test::run_until ([&done] { return *done; }, 5000);
            juce::PopupMenu::dismissAllActiveMenus();
        }
    }

    // Every text editor below `component`, with the rules its field keeps.
    void check_fields (juce::Component& component)
    {
        if (auto* editor = dynamic_cast<juce::TextEditor*> (&component))
        {
            const auto title = editor->getTitle();
            const auto rules = title == "Bpm" ? number_box_rules() : text_input_rules (title.toLowerCase());
            FUZZ_CHECK (rules.allows (editor->getText()), title + " holds " + editor->getText().substring (0, 80).quoted());
        }

        for (auto* child : component.getChildren())
            check_fields (*child);
    }

    test::FAKE_BROWSER_T browser;
    // Sign-in requests go nowhere: a closed port of loopback.
    APP_CONTEXT_T context { BACKEND_LINK_T { AUTH_API_T { "http://127.0.0.1:1" }, 1000 } };
    MVP_VIEW_COMPONENT_T view { &context };
    test::DESKTOP_HOST_T window { view, 1280, 720 };
    ATSPI_OBJECTS_T objects;
    ATSPI_REQUESTS_T requests { objects, "Sonvella" };
};

// Made once and kept to the end: torn down at exit, the view would draw after the framework's
// per-thread caches are gone.
PROGRAM_T& program()
{
    static auto* instance = new PROGRAM_T();
    return *instance;
}

void check_reply (DBusMessage* reply)
{
    FUZZ_CHECK (reply != nullptr, "a call without a reply");
    const auto type = dbus_message_get_type (reply);
    FUZZ_CHECK (type == DBUS_MESSAGE_TYPE_METHOD_RETURN || type == DBUS_MESSAGE_TYPE_ERROR, juce::String (type));

    // What the connection would put on the wire (numbered as it numbers what it sends), read back
    // as the client would.
    dbus_message_set_serial (reply, 1);
    char* bytes = nullptr;
    int size = 0;
    FUZZ_CHECK (dbus_message_marshal (reply, &bytes, &size), "a reply that cannot be sent");
    auto* again = dbus_message_demarshal (bytes, size, nullptr);
    FUZZ_CHECK (again != nullptr, "a reply a client cannot read");
    dbus_message_unref (again);
    dbus_free (bytes);
    dbus_message_unref (reply);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::environment();
    test::ignore_x_errors();
    // Components belong to the message thread: this one.
    juce::MessageManager::getInstance();
    program();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FUZZ_INPUT_BEGINS();

    // libdbus reads a message's length from its header first.
    if (size < 16 || dbus_message_demarshal_bytes_needed (reinterpret_cast<const char*> (data), (int) size) != (int) size)
        return 0;

    auto* message = dbus_message_demarshal (reinterpret_cast<const char*> (data), (int) size, nullptr);

    if (message == nullptr)
        return 0;

    auto& p = program();
    p.show ((int32_t) (dbus_message_get_serial (message) % VIEW_STATE_COUNT));

    switch (dbus_message_get_type (message))
    {
        case DBUS_MESSAGE_TYPE_METHOD_CALL:
            check_reply (p.requests.answer (*message));
            break;

        case DBUS_MESSAGE_TYPE_SIGNAL:
            (void) status_of_signal (*message, LAUNCHER);
            (void) launcher_owner_change (*message);
            break;

        case DBUS_MESSAGE_TYPE_METHOD_RETURN:
            (void) status_of_reply (*message);
            break;

        default:
            break;
    }

    dbus_message_unref (message);
    p.settle();
    p.check_fields (p.view);
    return 0;
}
