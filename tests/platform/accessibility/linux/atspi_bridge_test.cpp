// The AT-SPI 2 bridge's mapping of JUCE's accessibility tree: object paths, roles, names, states,
// the tree's links, actions, values and text, and error replies, asked as a client asks (D-Bus
// method calls answered by the request handler); then once over a real private bus, where the
// bridge serves the tree and signals focus, state and text changes, and without a bus, where it
// only logs.
#include "platform/accessibility/linux/atspi_bridge.h"
#include "platform/accessibility/linux/atspi_requests.h"
#include "platform/accessibility/linux/dbus_writer.h"
#include "support/desktop_host.h"
#include "support/juce_printers.h"
#include "support/log_capture.h"
#include "support/message_loop.h"

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace sonvella
{
namespace
{
using WRITE_ARGS = std::function<void (DBUS_WRITER_T&)>;
constexpr const char* BUS_NAME = ":1.42";
constexpr const char* PROPERTIES = "org.freedesktop.DBus.Properties";

// One reply, released with the test.
struct REPLY_T
{
    explicit REPLY_T (DBusMessage* reply)
        : message (reply)
    {
    }
    ~REPLY_T()
    {
        if (message != nullptr)
            dbus_message_unref (message);
    }
    REPLY_T (REPLY_T&& other)
    noexcept
        : message (std::exchange (other.message, nullptr))
    {
    }

    std::string error() const
    {
        return dbus_message_get_type (message) == DBUS_MESSAGE_TYPE_ERROR ? dbus_message_get_error_name (message) : "";
    }

    // The first argument, or inside the variant that it is.
    DBusMessageIter first() const
    {
        DBusMessageIter arguments {};
        dbus_message_iter_init (message, &arguments);

        if (dbus_message_iter_get_arg_type (&arguments) == DBUS_TYPE_VARIANT)
        {
            DBusMessageIter inner {};
            dbus_message_iter_recurse (&arguments, &inner);
            return inner;
        }

        return arguments;
    }

    template <typename VALUE>
    VALUE basic() const
    {
        auto value = first();
        VALUE result {};
        dbus_message_iter_get_basic (&value, &result);
        return result;
    }

    std::string text() const { return basic<const char*>(); }

    static std::string path_of_reference (DBusMessageIter reference)
    {
        DBusMessageIter fields {};
        dbus_message_iter_recurse (&reference, &fields);
        dbus_message_iter_next (&fields);
        const char* path = nullptr;
        dbus_message_iter_get_basic (&fields, &path);
        return path;
    }

    std::string reference() const { return path_of_reference (first()); }

    // The elements of an array: references' paths, or numbers and strings as text.
    std::vector<std::string> list() const
    {
        auto array = first();
        DBusMessageIter element {};
        dbus_message_iter_recurse (&array, &element);
        std::vector<std::string> items;

        for (; dbus_message_iter_get_arg_type (&element) != DBUS_TYPE_INVALID; dbus_message_iter_next (&element))
        {
            const auto type = dbus_message_iter_get_arg_type (&element);

            if (type == DBUS_TYPE_STRUCT)
            {
                DBusMessageIter fields {};
                dbus_message_iter_recurse (&element, &fields);
                const char* first_field = nullptr;
                dbus_message_iter_get_basic (&fields, &first_field);
                // A reference's path, or an action's name.
                items.push_back (dbus_message_iter_next (&fields) && dbus_message_iter_get_arg_type (&fields) == DBUS_TYPE_OBJECT_PATH
                                     ? path_of_reference (element)
                                     : std::string (first_field));
            }
            else if (type == DBUS_TYPE_UINT32)
            {
                dbus_uint32_t number = 0;
                dbus_message_iter_get_basic (&element, &number);
                items.push_back (std::to_string (number));
            }
            else if (type == DBUS_TYPE_STRING)
            {
                const char* text = nullptr;
                dbus_message_iter_get_basic (&element, &text);
                items.push_back (text);
            }
        }

        return items;
    }

    bool has_state (std::uint32_t state) const
    {
        const auto words = list();
        return words.size() == 2 && (std::stoul (words[state / 32]) & (1u << (state % 32))) != 0;
    }

    DBusMessage* message;
};

DBusMessage* method_call (const std::string& path, const char* interface, const char* member, const WRITE_ARGS& args)
{
    auto* call = dbus_message_new_method_call (BUS_NAME, path.c_str(), interface, member);
    // As the bus would number it on sending: replies refer to it.
    dbus_message_set_serial (call, 7);

    if (args)
    {
        DBUS_WRITER_T writer (*call);
        args (writer);
    }

    return call;
}

// A window of controls laid out top to bottom, in the order JUCE's traversal visits them.
class ATSPI_BRIDGE : public ::testing::Test
{
protected:
    ATSPI_BRIDGE()
    {
        tempo.setTitle ("Tempo");
        tempo.setRange (40.0, 240.0, 1.0);
        tempo.setValue (120.0);
        email.setTitle ("Email");
        button.onClick = [this] { ++clicks; };

        juce::Component* controls[] = { &label, &button, &toggle, &tempo, &email };
        int y = 0;

        for (auto* control : controls)
        {
            control->setBounds (10, y += 40, 200, 30);
            content.addAndMakeVisible (control);
        }
    }

    REPLY_T call (const std::string& path, const char* interface, const char* member, const WRITE_ARGS& args = {})
    {
        auto* message = method_call (path, interface, member, args);
        REPLY_T reply (requests.answer (*message));
        dbus_message_unref (message);
        return reply;
    }

    REPLY_T property (const std::string& path, const char* interface, const char* name)
    {
        return call (path, PROPERTIES, "Get", [&] (DBUS_WRITER_T& out) { out.text (interface).text (name); });
    }

    std::string path_of (juce::Component& component) { return objects.path_of (component.getAccessibilityHandler()); }

    juce::Label label { {}, "Welcome" };
    juce::TextButton button { "Get Started" };
    juce::ToggleButton toggle { "Accept terms" };
    juce::Slider tempo { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    juce::TextEditor email;
    juce::Component content;
    test::DESKTOP_HOST_T window { content, 400, 300 };
    int clicks = 0;

    // After the window: the paths go before the handlers they name.
    ATSPI_OBJECTS_T objects;
    ATSPI_REQUESTS_T requests { objects, "Sonvella" };

    void SetUp() override { requests.set_bus_name (BUS_NAME); }
};

TEST_F (ATSPI_BRIDGE, TreeIsJucesWithAtSpiRolesNamesAndLinksBothWays)
{
    const std::string root = ATSPI_OBJECTS_T::ROOT_PATH;
    EXPECT_EQ (call (root, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetRole").basic<dbus_uint32_t>(), (dbus_uint32_t) ATSPI_ROLE_APPLICATION);
    EXPECT_EQ (property (root, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "Name").text(), "Sonvella");
    EXPECT_EQ (property (root, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "Parent").reference(), ATSPI_OBJECTS_T::NULL_PATH);

    const auto windows = call (root, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetChildren").list();
    ASSERT_EQ (windows, std::vector<std::string> { path_of (window.window) });
    EXPECT_EQ (property (windows[0], ATSPI_DBUS_INTERFACE_ACCESSIBLE, "Parent").reference(), root);

    struct EXPECTED_T
    {
        juce::Component& component;
        std::uint32_t role;
        std::string name;
    };
    const EXPECTED_T expected[] = {
        { label, ATSPI_ROLE_LABEL, "Welcome" },
        { button, ATSPI_ROLE_PUSH_BUTTON, "Get Started" },
        { toggle, ATSPI_ROLE_CHECK_BOX, "Accept terms" },
        { tempo, ATSPI_ROLE_SLIDER, "Tempo" },
        { email, ATSPI_ROLE_ENTRY, "Email" },
    };

    const auto children = call (windows[0], ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetChildren").list();
    ASSERT_EQ (children.size(), std::size (expected));
    EXPECT_EQ (property (windows[0], ATSPI_DBUS_INTERFACE_ACCESSIBLE, "ChildCount").basic<dbus_int32_t>(), (int) children.size());

    for (int index = 0; index < (int) children.size(); ++index)
    {
        const auto& path = children[(size_t) index];
        const auto& entry = expected[index];
        SCOPED_TRACE (entry.name);

        EXPECT_EQ (path, path_of (entry.component));
        EXPECT_EQ (call (path, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetRole").basic<dbus_uint32_t>(), entry.role);
        EXPECT_EQ (property (path, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "Name").text(), entry.name);
        EXPECT_EQ (property (path, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "Parent").reference(), windows[0]);
        EXPECT_EQ (call (path, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetIndexInParent").basic<dbus_int32_t>(), index);
        EXPECT_EQ (call (windows[0], ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetChildAtIndex",
                         [index] (DBUS_WRITER_T& out) { out.int32 (index); })
                       .reference(),
                   path);
        // A path names its handler for as long as it lives.
        EXPECT_EQ (path_of (entry.component), path);
    }

    // Screen extents are the component's, in physical pixels of the screen.
    const auto box = call (path_of (button), ATSPI_DBUS_INTERFACE_COMPONENT, "GetExtents",
                           [] (DBUS_WRITER_T& out) { out.uint32 (ATSPI_COORD_TYPE_WINDOW); });
    EXPECT_EQ (box.error(), "");
}

TEST_F (ATSPI_BRIDGE, StatesFollowTheControls)
{
    const auto states = [this] (juce::Component& component) { return call (path_of (component), ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetState"); };

    EXPECT_TRUE (states (toggle).has_state (ATSPI_STATE_CHECKABLE));
    EXPECT_FALSE (states (toggle).has_state (ATSPI_STATE_CHECKED));
    toggle.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (states (toggle).has_state (ATSPI_STATE_CHECKED));

    for (auto* component : std::initializer_list<juce::Component*> { &button, &email })
    {
        EXPECT_TRUE (states (*component).has_state (ATSPI_STATE_FOCUSABLE));
        EXPECT_TRUE (states (*component).has_state (ATSPI_STATE_SHOWING));
        EXPECT_TRUE (states (*component).has_state (ATSPI_STATE_ENABLED));
    }

    EXPECT_FALSE (states (label).has_state (ATSPI_STATE_FOCUSABLE));
    EXPECT_TRUE (states (email).has_state (ATSPI_STATE_EDITABLE));

    button.setEnabled (false);
    EXPECT_FALSE (states (button).has_state (ATSPI_STATE_ENABLED));
    EXPECT_FALSE (states (button).has_state (ATSPI_STATE_SENSITIVE));

    EXPECT_EQ (call (path_of (email), ATSPI_DBUS_INTERFACE_COMPONENT, "GrabFocus").basic<dbus_bool_t>(), TRUE);
    EXPECT_TRUE (states (email).has_state (ATSPI_STATE_FOCUSED));
    EXPECT_FALSE (states (toggle).has_state (ATSPI_STATE_FOCUSED));
}

TEST_F (ATSPI_BRIDGE, ActionsValuesAndTextReachTheControlsAsUseWould)
{
    const auto toggle_path = path_of (toggle);
    const auto actions = call (toggle_path, ATSPI_DBUS_INTERFACE_ACTION, "GetActions").list();
    ASSERT_EQ (actions, (std::vector<std::string> { "press", "toggle" }));

    // Done on the message thread after the reply, as a click.
    EXPECT_EQ (call (toggle_path, ATSPI_DBUS_INTERFACE_ACTION, "DoAction", [] (DBUS_WRITER_T& out) { out.int32 (1); }).error(), "");
    EXPECT_TRUE (test::run_until ([this] { return toggle.getToggleState(); }));
    call (path_of (button), ATSPI_DBUS_INTERFACE_ACTION, "DoAction", [] (DBUS_WRITER_T& out) { out.int32 (0); });
    EXPECT_TRUE (test::run_until ([this] { return clicks == 1; }));

    const auto tempo_path = path_of (tempo);
    EXPECT_EQ (property (tempo_path, ATSPI_DBUS_INTERFACE_VALUE, "CurrentValue").basic<double>(), 120.0);
    EXPECT_EQ (property (tempo_path, ATSPI_DBUS_INTERFACE_VALUE, "MinimumValue").basic<double>(), 40.0);
    EXPECT_EQ (property (tempo_path, ATSPI_DBUS_INTERFACE_VALUE, "MaximumValue").basic<double>(), 240.0);
    const auto set = call (tempo_path, PROPERTIES, "Set", [] (DBUS_WRITER_T& out) {
        out.text (ATSPI_DBUS_INTERFACE_VALUE).text ("CurrentValue").variant ("d", [] (DBUS_WRITER_T& v) { v.number (132.0); });
    });
    EXPECT_EQ (set.error(), "");
    EXPECT_EQ (tempo.getValue(), 132.0);

    const auto email_path = path_of (email);
    const auto edit = [&] (const char* member, const WRITE_ARGS& args) { return call (email_path, ATSPI_DBUS_INTERFACE_EDITABLE_TEXT, member, args); };
    edit ("InsertText", [] (DBUS_WRITER_T& out) { out.int32 (0).text ("ann@example.com").int32 (15); });
    edit ("InsertText", [] (DBUS_WRITER_T& out) { out.int32 (3).text (" x").int32 (2); });
    EXPECT_EQ (email.getText(), "ann x@example.com");
    edit ("DeleteText", [] (DBUS_WRITER_T& out) { out.int32 (3).int32 (5); });
    EXPECT_EQ (email.getText(), "ann@example.com");

    const auto text = [&] (const char* member, const WRITE_ARGS& args) { return call (email_path, ATSPI_DBUS_INTERFACE_TEXT, member, args); };
    EXPECT_EQ (text ("GetText", [] (DBUS_WRITER_T& out) { out.int32 (4).int32 (-1); }).text(), "example.com");
    EXPECT_EQ (text ("GetTextAtOffset", [] (DBUS_WRITER_T& out) { out.int32 (2).uint32 (ATSPI_TEXT_BOUNDARY_CHAR); }).text(), "n");
    EXPECT_EQ (property (email_path, ATSPI_DBUS_INTERFACE_TEXT, "CharacterCount").basic<dbus_int32_t>(), 15);
    text ("SetCaretOffset", [] (DBUS_WRITER_T& out) { out.int32 (4); });
    EXPECT_EQ (property (email_path, ATSPI_DBUS_INTERFACE_TEXT, "CaretOffset").basic<dbus_int32_t>(), 4);

    // A masked field shows only its mask and is edited only as a whole.
    email.setPasswordCharacter ((juce::juce_wchar) '*');
    EXPECT_EQ (text ("GetText", [] (DBUS_WRITER_T& out) { out.int32 (0).int32 (3); }).text(), "***");
    EXPECT_EQ (edit ("DeleteText", [] (DBUS_WRITER_T& out) { out.int32 (0).int32 (3); }).error(), DBUS_ERROR_ACCESS_DENIED);
}

TEST_F (ATSPI_BRIDGE, CallsThatFitNothingAreAnsweredWithErrors)
{
    const auto toggle_path = path_of (toggle);
    const auto label_path = path_of (label);
    const std::string accessible = ATSPI_DBUS_INTERFACE_ACCESSIBLE;

    struct CASE_T
    {
        std::string path;
        std::string interface;
        const char* member;
        WRITE_ARGS args;
        const char* error;
    };
    const CASE_T cases[] = {
        { "/org/a11y/atspi/accessible/999", accessible, "GetRole", {}, "org.freedesktop.DBus.Error.UnknownObject" },
        { "/org/a11y/atspi/accessible/01", accessible, "GetRole", {}, "org.freedesktop.DBus.Error.UnknownObject" },
        { "/org/a11y/atspi/accessible/99999999999999999999", accessible, "GetRole", {}, "org.freedesktop.DBus.Error.UnknownObject" },
        { "/org/a11y/atspi/other", accessible, "GetRole", {}, "org.freedesktop.DBus.Error.UnknownObject" },
        { toggle_path, accessible, "NoSuchMethod", {}, DBUS_ERROR_UNKNOWN_METHOD },
        { toggle_path, ATSPI_DBUS_INTERFACE_TEXT, "GetText", [] (DBUS_WRITER_T& out) { out.int32 (0).int32 (1); }, DBUS_ERROR_UNKNOWN_METHOD },
        { toggle_path, ATSPI_DBUS_INTERFACE_APPLICATION, "GetLocale", [] (DBUS_WRITER_T& out) { out.uint32 (0); }, DBUS_ERROR_UNKNOWN_METHOD },
        { toggle_path, ATSPI_DBUS_INTERFACE_ACTION, "DoAction", [] (DBUS_WRITER_T& out) { out.int32 (7); }, DBUS_ERROR_INVALID_ARGS },
        { toggle_path, ATSPI_DBUS_INTERFACE_ACTION, "DoAction", [] (DBUS_WRITER_T& out) { out.text ("toggle"); }, DBUS_ERROR_INVALID_ARGS },
        { path_of (window.window), accessible, "GetChildAtIndex", [] (DBUS_WRITER_T& out) { out.int32 (99); }, DBUS_ERROR_INVALID_ARGS },
        { path_of (window.window), accessible, "GetChildAtIndex", [] (DBUS_WRITER_T& out) { out.int32 (-1); }, DBUS_ERROR_INVALID_ARGS },
        { label_path, PROPERTIES, "Get", [] (DBUS_WRITER_T& out) { out.text (ATSPI_DBUS_INTERFACE_ACCESSIBLE).text ("NoSuchProperty"); }, DBUS_ERROR_UNKNOWN_PROPERTY },
        { toggle_path, PROPERTIES, "Get", [] (DBUS_WRITER_T& out) { out.text (ATSPI_DBUS_INTERFACE_TEXT).text ("CharacterCount"); }, DBUS_ERROR_UNKNOWN_PROPERTY },
        { label_path, PROPERTIES, "Set", [] (DBUS_WRITER_T& out) { out.text (ATSPI_DBUS_INTERFACE_VALUE).text ("CurrentValue").variant ("d", [] (DBUS_WRITER_T& v) { v.number (1.0); }); },
          DBUS_ERROR_PROPERTY_READ_ONLY },
    };

    for (const auto& entry : cases)
    {
        SCOPED_TRACE (entry.path + " " + entry.interface + "." + entry.member);
        EXPECT_EQ (call (entry.path, entry.interface.c_str(), entry.member, entry.args).error(), entry.error);
    }
}

//==============================================================================
// A bus of the test's own (dbus-daemon), and a client on it that records the bridge's signals.
class PRIVATE_BUS_T
{
public:
    PRIVATE_BUS_T()
    {
        folder.createDirectory();
        address = "unix:path=" + folder.getChildFile ("bus").getFullPathName();
        daemon.start (juce::StringArray { "dbus-daemon", "--session", "--nofork", "--address=" + address });
        EXPECT_TRUE (test::run_until ([this] { return folder.getChildFile ("bus").exists(); }));

        client = dbus_connection_open_private (address.toRawUTF8(), nullptr);

        if (client != nullptr && dbus_bus_register (client, nullptr))
        {
            dbus_connection_add_filter (client, record, this, nullptr);
            dbus_bus_add_match (client, "type='signal',interface='org.a11y.atspi.Event.Object'", nullptr);
        }
    }

    ~PRIVATE_BUS_T()
    {
        if (client != nullptr)
        {
            dbus_connection_close (client);
            dbus_connection_unref (client);
        }

        daemon.kill();
        folder.deleteRecursively();
    }

    // A method call on the bridge, answered while the message loop runs.
    REPLY_T call (const std::string& destination, const std::string& path, const char* interface, const char* member)
    {
        auto* message = dbus_message_new_method_call (destination.c_str(), path.c_str(), interface, member);
        DBusPendingCall* pending = nullptr;
        dbus_connection_send_with_reply (client, message, &pending, 10000);
        dbus_message_unref (message);
        EXPECT_TRUE (test::run_until ([&] { pump(); return dbus_pending_call_get_completed (pending) != FALSE; }));
        REPLY_T reply (dbus_pending_call_steal_reply (pending));
        dbus_pending_call_unref (pending);
        return reply;
    }

    bool heard (const std::string& signal)
    {
        return test::run_until ([&] {
            pump();
            return std::find (signals.begin(), signals.end(), signal) != signals.end();
        });
    }

    void pump() { dbus_connection_read_write_dispatch (client, 0); }

    juce::String address;
    DBusConnection* client = nullptr;
    // "path member detail detail1" of each signal.
    std::vector<std::string> signals;

private:
    juce::File folder { juce::File::createTempFile ("sonvella_bus") };
    juce::ChildProcess daemon;

    static DBusHandlerResult record (DBusConnection*, DBusMessage* message, void* data)
    {
        if (dbus_message_get_type (message) == DBUS_MESSAGE_TYPE_SIGNAL)
        {
            const char* detail = "";
            dbus_int32_t detail1 = 0;
            dbus_message_get_args (message, nullptr, DBUS_TYPE_STRING, &detail, DBUS_TYPE_INT32, &detail1, DBUS_TYPE_INVALID);
            static_cast<PRIVATE_BUS_T*> (data)->signals.push_back (std::string (dbus_message_get_path (message)) + " "
                                                                   + dbus_message_get_member (message) + " " + detail + " "
                                                                   + std::to_string (detail1));
        }

        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }
};

TEST_F (ATSPI_BRIDGE, OnARealBusTheTreeIsServedAndChangesAreSignalled)
{
    PRIVATE_BUS_T bus;
    ASSERT_NE (bus.client, nullptr);
    test::LOG_CAPTURE_T log;

    const auto address = bus.address;
    ATSPI_BRIDGE_T bridge ("Sonvella", [address] (const char* name) { return juce::String (name) == "AT_SPI_BUS_ADDRESS" ? address : juce::String(); });
    bridge.start();
    ASSERT_TRUE (bridge.is_serving());

    // The bus has no registry: the program says so and serves its objects all the same.
    ASSERT_TRUE (test::run_until ([&] { return log.count_starting_with ("[a11y] the accessibility registry did not take the program: ") == 1; }));

    // The bridge is the first to connect after the client.
    const std::string bridge_name = ":1.1";
    const auto windows = bus.call (bridge_name, ATSPI_OBJECTS_T::ROOT_PATH, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetChildren");
    ASSERT_EQ (windows.error(), "");
    ASSERT_EQ (windows.list().size(), 1u);
    const auto children = bus.call (bridge_name, windows.list()[0], ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetChildren").list();
    ASSERT_EQ (children.size(), 5u);
    const auto& toggle_path = children[2];
    const auto& email_path = children[4];

    email.getAccessibilityHandler()->grabFocus();
    EXPECT_TRUE (bus.heard (email_path + " StateChanged focused 1"));
    toggle.getAccessibilityHandler()->grabFocus();
    EXPECT_TRUE (bus.heard (email_path + " StateChanged focused 0"));
    EXPECT_TRUE (bus.heard (toggle_path + " StateChanged focused 1"));

    toggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (bus.heard (toggle_path + " StateChanged checked 1"));

    // Typing at the end is reported where it happened.
    email.setText ("ann");
    EXPECT_TRUE (bus.heard (email_path + " TextChanged insert 0"));
    email.moveCaretToEnd();
    email.insertTextAtCaret ("e");
    EXPECT_TRUE (bus.heard (email_path + " TextChanged insert 3"));

    // A control that goes takes its path with it.
    content.removeChildComponent (&toggle);
    toggle.invalidateAccessibilityHandler();
    EXPECT_TRUE (bus.heard (toggle_path + " StateChanged defunct 1"));
    EXPECT_EQ (bus.call (bridge_name, toggle_path, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetRole").error(),
               "org.freedesktop.DBus.Error.UnknownObject");
}

TEST (ATSPI_BRIDGE_WITHOUT_BUS, StartsServingNothingAndLogsOneLine)
{
    struct CASE_T
    {
        const char* session_address;
        const char* line;
    };
    const CASE_T cases[] = {
        { "", "[a11y] no session bus: screen readers are not served" },
        { "unix:path=/nonexistent/sonvella/bus", "[a11y] session bus not reached: " },
    };

    for (const auto& entry : cases)
    {
        SCOPED_TRACE (entry.line);
        test::LOG_CAPTURE_T log;
        const juce::String session_address (entry.session_address);
        ATSPI_BRIDGE_T bridge ("Sonvella", [session_address] (const char* name) {
            return juce::String (name) == "DBUS_SESSION_BUS_ADDRESS" ? session_address : juce::String();
        });
        bridge.start();
        EXPECT_FALSE (bridge.is_serving());
        ASSERT_EQ (log.lines().size(), 1) << log.lines().joinIntoString ("\n");
        EXPECT_TRUE (log.lines()[0].startsWith (entry.line)) << log.lines()[0];
    }
}
} // namespace
} // namespace sonvella
