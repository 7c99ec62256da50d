// The AT-SPI 2 bridge's mapping of JUCE's accessibility tree: object paths, roles, names, states,
// the tree's links, actions, values and text, and error replies, asked as a client asks (D-Bus
// method calls answered by the request handler); then once over a real private bus, where the
// bridge serves the tree and signals focus, state and text changes, and without a bus, where it
// only logs.
#include "platform/accessibility/linux/atspi_bridge.h"
#include "platform/accessibility/linux/atspi_requests.h"
#include "platform/accessibility/linux/dbus_writer.h"
#include "platform/accessibility/linux/private_bus.h"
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
using test::BUS_REPLY_T;
using test::WRITE_ARGS;
// A unique-name form of bus name; the handler is told it in SetUp, and every call here is
// addressed to it.
constexpr const char* BUS_NAME = ":1.42";
// Properties are read and written through this interface's Get and Set, with the target interface
// as the first argument.
constexpr const char* PROPERTIES = "org.freedesktop.DBus.Properties";

// Builds a call as a client would, with args writing its arguments in order; the caller owns the
// message and must unref it.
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
    // Each control sits 40 pixels below the one before (y of 40, 80, up to 200) and is 30 high, so
    // none overlap and traversal meets them in the order of the array.
    ATSPI_BRIDGE()
    {
        tempo.setTitle ("Tempo");
        tempo.setRange (40.0, 240.0, 1.0);
        tempo.setValue (120.0);
        email.setTitle ("Email");
        // clicks counts the presses that reach the button, including those done through DoAction.
        button.onClick = [this] { ++clicks; };

        juce::Component* controls[] = { &label, &button, &toggle, &tempo, &email };
        int y = 0;

        for (auto* control : controls)
        {
            control->setBounds (10, y += 40, 200, 30);
            content.addAndMakeVisible (control);
        }
    }

    // Answers the message directly through the request handler, with no bus in between, then frees
    // it; the answer is read through BUS_REPLY_T.
    BUS_REPLY_T call (const std::string& path, const char* interface, const char* member, const WRITE_ARGS& args = {})
    {
        auto* message = method_call (path, interface, member, args);
        BUS_REPLY_T reply (requests.answer (*message));
        dbus_message_unref (message);
        return reply;
    }

    // Properties.Get with the interface name and the property name as two strings.
    BUS_REPLY_T property (const std::string& path, const char* interface, const char* name)
    {
        return call (path, PROPERTIES, "Get", [&] (DBUS_WRITER_T& out) { out.text (interface).text (name); });
    }

    // Paths come from the object table, keyed by the component's accessibility handler.
    std::string path_of (juce::Component& component) { return objects.path_of (component.getAccessibilityHandler()); }

    juce::Label label { {}, "Welcome" };
    juce::TextButton button { "Get Started" };
    juce::ToggleButton toggle { "Accept terms" };
    juce::Slider tempo { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    juce::TextEditor email;
    juce::Component content;
    // Puts content on the desktop inside a 400 by 300 window, whose handler is the root's one
    // child.
    test::DESKTOP_HOST_T window { content, 400, 300 };
    int clicks = 0;

    // After the window: the paths go before the handlers they name.
    ATSPI_OBJECTS_T objects;
    // Answers as the application with this name; built after objects, which it uses.
    ATSPI_REQUESTS_T requests { objects, "Sonvella" };

    // Set before each test body, so every request is served under BUS_NAME.
    void SetUp() override { requests.set_bus_name (BUS_NAME); }
};

TEST_F (ATSPI_BRIDGE, TreeIsJucesWithAtSpiRolesNamesAndLinksBothWays)
{
    // The root is the application object: its role, its name and a parent that is the null path.
    const std::string root = ATSPI_OBJECTS_T::ROOT_PATH;
    EXPECT_EQ (call (root, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetRole").basic<dbus_uint32_t>(), (dbus_uint32_t) ATSPI_ROLE_APPLICATION);
    EXPECT_EQ (property (root, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "Name").text(), "Sonvella");
    EXPECT_EQ (property (root, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "Parent").reference(), ATSPI_OBJECTS_T::NULL_PATH);

    // The root has exactly one child, the window, and the window points back to the root.
    const auto windows = call (root, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetChildren").list();
    ASSERT_EQ (windows, std::vector<std::string> { path_of (window.window) });
    EXPECT_EQ (property (windows[0], ATSPI_DBUS_INTERFACE_ACCESSIBLE, "Parent").reference(), root);
    // A component on the desktop with no role or title of its own, as the window a plug-in's
    // wrapper puts in a host's window, is a frame with the application's name.
    EXPECT_EQ (call (windows[0], ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetRole").basic<dbus_uint32_t>(), (dbus_uint32_t) ATSPI_ROLE_FRAME);
    EXPECT_EQ (property (windows[0], ATSPI_DBUS_INTERFACE_ACCESSIBLE, "Name").text(), "Sonvella");
    // Once the window has a title, that title replaces the application's name.
    window.window.setTitle ("Host window");
    EXPECT_EQ (property (windows[0], ATSPI_DBUS_INTERFACE_ACCESSIBLE, "Name").text(), "Host window");

    struct EXPECTED_T
    {
        juce::Component& component;
        std::uint32_t role;
        std::string name;
    };
    // In the order that GetChildren must list them, which matches the layout from top to bottom.
    const EXPECTED_T expected[] = {
        { label, ATSPI_ROLE_LABEL, "Welcome" },
        { button, ATSPI_ROLE_PUSH_BUTTON, "Get Started" },
        { toggle, ATSPI_ROLE_CHECK_BOX, "Accept terms" },
        { tempo, ATSPI_ROLE_SLIDER, "Tempo" },
        { email, ATSPI_ROLE_ENTRY, "Email" },
    };

    const auto children = call (windows[0], ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetChildren").list();
    ASSERT_EQ (children.size(), std::size (expected));
    // ChildCount agrees with the length of the list.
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
        // Each child's GetIndexInParent and the parent's GetChildAtIndex must map onto each other.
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
    // Only that the call is answered without an error; the numbers themselves are not compared.
    EXPECT_EQ (box.error(), "");
}

TEST_F (ATSPI_BRIDGE, StatesFollowTheControls)
{
    // The state set is asked for each time, so every check sees the control as it is now.
    const auto states = [this] (juce::Component& component) { return call (path_of (component), ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetState"); };

    EXPECT_TRUE (states (toggle).has_state (ATSPI_STATE_CHECKABLE));
    EXPECT_FALSE (states (toggle).has_state (ATSPI_STATE_CHECKED));
    // Checked follows the toggle even when it changes without notifying listeners.
    toggle.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (states (toggle).has_state (ATSPI_STATE_CHECKED));

    for (auto* component : std::initializer_list<juce::Component*> { &button, &email })
    {
        EXPECT_TRUE (states (*component).has_state (ATSPI_STATE_FOCUSABLE));
        EXPECT_TRUE (states (*component).has_state (ATSPI_STATE_SHOWING));
        EXPECT_TRUE (states (*component).has_state (ATSPI_STATE_ENABLED));
    }

    // A label takes no focus, while a text editor is editable.
    EXPECT_FALSE (states (label).has_state (ATSPI_STATE_FOCUSABLE));
    EXPECT_TRUE (states (email).has_state (ATSPI_STATE_EDITABLE));

    // Disabling clears both ENABLED and SENSITIVE.
    button.setEnabled (false);
    EXPECT_FALSE (states (button).has_state (ATSPI_STATE_ENABLED));
    EXPECT_FALSE (states (button).has_state (ATSPI_STATE_SENSITIVE));

    // GrabFocus answers true, and afterwards the email field reports focus while the others do
    // not.
    EXPECT_EQ (call (path_of (email), ATSPI_DBUS_INTERFACE_COMPONENT, "GrabFocus").basic<dbus_bool_t>(), TRUE);
    EXPECT_TRUE (states (email).has_state (ATSPI_STATE_FOCUSED));
    EXPECT_FALSE (states (toggle).has_state (ATSPI_STATE_FOCUSED));
}

TEST_F (ATSPI_BRIDGE, ActionsValuesAndTextReachTheControlsAsUseWould)
{
    const auto toggle_path = path_of (toggle);
    // A toggle offers two actions: index 0 is press and index 1 is toggle.
    const auto actions = call (toggle_path, ATSPI_DBUS_INTERFACE_ACTION, "GetActions").list();
    ASSERT_EQ (actions, (std::vector<std::string> { "press", "toggle" }));

    // Done on the message thread after the reply, as a click.
    EXPECT_EQ (call (toggle_path, ATSPI_DBUS_INTERFACE_ACTION, "DoAction", [] (DBUS_WRITER_T& out) { out.int32 (1); }).error(), "");
    // run_until keeps the message loop turning until the toggle has flipped.
    EXPECT_TRUE (test::run_until ([this] { return toggle.getToggleState(); }));
    call (path_of (button), ATSPI_DBUS_INTERFACE_ACTION, "DoAction", [] (DBUS_WRITER_T& out) { out.int32 (0); });
    EXPECT_TRUE (test::run_until ([this] { return clicks == 1; }));

    // An action answered while its control showed is not done once the control has left the screen.
    EXPECT_EQ (call (path_of (button), ATSPI_DBUS_INTERFACE_ACTION, "DoAction", [] (DBUS_WRITER_T& out) { out.int32 (0); }).error(), "");
    // Hiding the button before the queued action runs must drop it: after the queue is drained the
    // count is still 1.
    button.setVisible (false);
    test::drain_messages();
    EXPECT_EQ (clicks, 1);
    button.setVisible (true);

    const auto tempo_path = path_of (tempo);
    // The slider's value and range come back as doubles.
    EXPECT_EQ (property (tempo_path, ATSPI_DBUS_INTERFACE_VALUE, "CurrentValue").basic<double>(), 120.0);
    EXPECT_EQ (property (tempo_path, ATSPI_DBUS_INTERFACE_VALUE, "MinimumValue").basic<double>(), 40.0);
    EXPECT_EQ (property (tempo_path, ATSPI_DBUS_INTERFACE_VALUE, "MaximumValue").basic<double>(), 240.0);
    // Set takes the interface, the property name and a variant of signature "d"; the slider moves
    // at once, with no turn of the message loop.
    const auto set = call (tempo_path, PROPERTIES, "Set", [] (DBUS_WRITER_T& out) {
        out.text (ATSPI_DBUS_INTERFACE_VALUE).text ("CurrentValue").variant ("d", [] (DBUS_WRITER_T& v) { v.number (132.0); });
    });
    EXPECT_EQ (set.error(), "");
    EXPECT_EQ (tempo.getValue(), 132.0);

    const auto email_path = path_of (email);
    const auto edit = [&] (const char* member, const WRITE_ARGS& args) { return call (email_path, ATSPI_DBUS_INTERFACE_EDITABLE_TEXT, member, args); };
    // The 15-character text is inserted whole, then " x" goes in at offset 3, after the first
    // three characters; deleting offsets 3 to 5 removes those two again.
    edit ("InsertText", [] (DBUS_WRITER_T& out) { out.int32 (0).text ("ann@example.com").int32 (15); });
    edit ("InsertText", [] (DBUS_WRITER_T& out) { out.int32 (3).text (" x").int32 (2); });
    EXPECT_EQ (email.getText(), "ann x@example.com");
    edit ("DeleteText", [] (DBUS_WRITER_T& out) { out.int32 (3).int32 (5); });
    EXPECT_EQ (email.getText(), "ann@example.com");

    const auto text = [&] (const char* member, const WRITE_ARGS& args) { return call (email_path, ATSPI_DBUS_INTERFACE_TEXT, member, args); };
    // Offsets 4 to -1 read from just after the '@' to the end; offset 2 at a character boundary
    // gives the third character.
    EXPECT_EQ (text ("GetText", [] (DBUS_WRITER_T& out) { out.int32 (4).int32 (-1); }).text(), "example.com");
    EXPECT_EQ (text ("GetTextAtOffset", [] (DBUS_WRITER_T& out) { out.int32 (2).uint32 (ATSPI_TEXT_BOUNDARY_CHAR); }).text(), "n");
    // CharacterCount counts all 15 characters, and the caret set by SetCaretOffset reads back as
    // set.
    EXPECT_EQ (property (email_path, ATSPI_DBUS_INTERFACE_TEXT, "CharacterCount").basic<dbus_int32_t>(), 15);
    text ("SetCaretOffset", [] (DBUS_WRITER_T& out) { out.int32 (4); });
    EXPECT_EQ (property (email_path, ATSPI_DBUS_INTERFACE_TEXT, "CaretOffset").basic<dbus_int32_t>(), 4);

    // A masked field shows only its mask and is edited only as a whole.
    email.setPasswordCharacter ((juce::juce_wchar) '*');
    // Three characters come back as three mask characters, and deleting part of the text is
    // refused with ACCESS_DENIED.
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
    // Paths with an id that names no handler, with a leading zero, with a number too long for any
    // id, or with a prefix outside the accessible objects all get UnknownObject; an interface the
    // object does not offer is an unknown method. DoAction with index 7, with a string or with an
    // extra argument, Get with a third string, and child indexes 99 and -1 are argument errors;
    // writing the label's value is refused as read-only.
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
        // Arguments beyond the method's are no fit either.
        { toggle_path, ATSPI_DBUS_INTERFACE_ACTION, "DoAction", [] (DBUS_WRITER_T& out) { out.int32 (0).int32 (1); }, DBUS_ERROR_INVALID_ARGS },
        { label_path, PROPERTIES, "Get", [] (DBUS_WRITER_T& out) { out.text (ATSPI_DBUS_INTERFACE_ACCESSIBLE).text ("Name").text ("x"); }, DBUS_ERROR_INVALID_ARGS },
        { path_of (window.window), accessible, "GetChildAtIndex", [] (DBUS_WRITER_T& out) { out.int32 (99); }, DBUS_ERROR_INVALID_ARGS },
        { path_of (window.window), accessible, "GetChildAtIndex", [] (DBUS_WRITER_T& out) { out.int32 (-1); }, DBUS_ERROR_INVALID_ARGS },
        { label_path, PROPERTIES, "Get", [] (DBUS_WRITER_T& out) { out.text (ATSPI_DBUS_INTERFACE_ACCESSIBLE).text ("NoSuchProperty"); }, DBUS_ERROR_UNKNOWN_PROPERTY },
        { toggle_path, PROPERTIES, "Get", [] (DBUS_WRITER_T& out) { out.text (ATSPI_DBUS_INTERFACE_TEXT).text ("CharacterCount"); }, DBUS_ERROR_UNKNOWN_PROPERTY },
        { label_path, PROPERTIES, "Set", [] (DBUS_WRITER_T& out) { out.text (ATSPI_DBUS_INTERFACE_VALUE).text ("CurrentValue").variant ("d", [] (DBUS_WRITER_T& v) { v.number (1.0); }); },
          DBUS_ERROR_PROPERTY_READ_ONLY },
    };

    // Each case is answered directly, and only its error name is compared.
    for (const auto& entry : cases)
    {
        SCOPED_TRACE (entry.path + " " + entry.interface + "." + entry.member);
        EXPECT_EQ (call (entry.path, entry.interface.c_str(), entry.member, entry.args).error(), entry.error);
    }
}

// Whatever the interface, a member it lacks and arguments that do not fit get the same error
// name and text; only the properties' methods say what they take. A field's refusal of edits
// comes before its arguments are read, but never hides that a member is unknown.
TEST_F (ATSPI_BRIDGE, EveryInterfaceAnswersUnknownMembersAndUnfitArgumentsAlike)
{
    const auto toggle_path = path_of (toggle);
    const auto email_path = path_of (email);
    const char* const unknown = "the object has no such method";
    const char* const unfit = "the arguments do not fit the method";
    const auto two_numbers = [] (DBUS_WRITER_T& out) { out.int32 (0).int32 (1); };

    struct CASE_T
    {
        std::string path;
        const char* interface;
        const char* member;
        WRITE_ARGS args;
        const char* error;
        const char* text;
    };
    // Missing arguments and two int32s where other types belong count alike as unfit; an interface
    // name that no object offers is answered as an unknown method.
    const std::vector<CASE_T> cases {
        { toggle_path, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetParent", {}, DBUS_ERROR_UNKNOWN_METHOD, unknown },
        { toggle_path, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetChildAtIndex", {}, DBUS_ERROR_INVALID_ARGS, unfit },
        { ATSPI_OBJECTS_T::ROOT_PATH, ATSPI_DBUS_INTERFACE_APPLICATION, "GetVersion", {}, DBUS_ERROR_UNKNOWN_METHOD, unknown },
        { toggle_path, ATSPI_DBUS_INTERFACE_COMPONENT, "GetExtent", {}, DBUS_ERROR_UNKNOWN_METHOD, unknown },
        { toggle_path, ATSPI_DBUS_INTERFACE_COMPONENT, "GetExtents", two_numbers, DBUS_ERROR_INVALID_ARGS, unfit },
        { toggle_path, ATSPI_DBUS_INTERFACE_ACTION, "DoActions", {}, DBUS_ERROR_UNKNOWN_METHOD, unknown },
        { path_of (tempo), ATSPI_DBUS_INTERFACE_VALUE, "SetCurrentValue", {}, DBUS_ERROR_UNKNOWN_METHOD, unknown },
        { email_path, ATSPI_DBUS_INTERFACE_TEXT, "GetLength", {}, DBUS_ERROR_UNKNOWN_METHOD, unknown },
        { email_path, ATSPI_DBUS_INTERFACE_TEXT, "GetTextAtOffset", two_numbers, DBUS_ERROR_INVALID_ARGS, unfit },
        { email_path, ATSPI_DBUS_INTERFACE_EDITABLE_TEXT, "Clear", {}, DBUS_ERROR_UNKNOWN_METHOD, unknown },
        { email_path, ATSPI_DBUS_INTERFACE_EDITABLE_TEXT, "InsertText", two_numbers, DBUS_ERROR_INVALID_ARGS, unfit },
        { email_path, PROPERTIES, "GetAll", {}, DBUS_ERROR_INVALID_ARGS, "GetAll takes an interface" },
        { email_path, "org.example.Nothing", "GetRole", {}, DBUS_ERROR_UNKNOWN_METHOD, unknown },
    };

    // Compares both the error name and its text.
    const auto check = [&] (const CASE_T& entry) {
        SCOPED_TRACE (entry.path + " " + entry.interface + "." + entry.member);
        const auto reply = call (entry.path, entry.interface, entry.member, entry.args);
        EXPECT_EQ (reply.error(), entry.error);
        EXPECT_EQ (reply.text(), entry.text);
    };

    for (const auto& entry : cases)
        check (entry);

    // A masked field refuses edits in parts whatever their arguments; a hidden one refuses every
    // edit. Neither answers an unknown member but as unknown.
    const char* const protected_field = "the text of a protected field cannot be edited in parts";
    // The field is masked from here on, as in the earlier test.
    email.setPasswordCharacter ((juce::juce_wchar) '*');
    // InsertText with no arguments at all is refused as a protected edit, so the refusal is
    // decided before the arguments are read.
    check ({ email_path, ATSPI_DBUS_INTERFACE_EDITABLE_TEXT, "InsertText", {}, DBUS_ERROR_ACCESS_DENIED, protected_field });
    // SetTextContents replaces the whole text, so masking does not refuse it and its unfit
    // arguments are reported instead.
    check ({ email_path, ATSPI_DBUS_INTERFACE_EDITABLE_TEXT, "SetTextContents", two_numbers, DBUS_ERROR_INVALID_ARGS, unfit });
    check ({ email_path, ATSPI_DBUS_INTERFACE_EDITABLE_TEXT, "Clear", {}, DBUS_ERROR_UNKNOWN_METHOD, unknown });
    // Once hidden, the field refuses even a whole-text set, with a different text.
    email.setVisible (false);
    check ({ email_path, ATSPI_DBUS_INTERFACE_EDITABLE_TEXT, "SetTextContents", {}, DBUS_ERROR_ACCESS_DENIED, "the control is not showing or not enabled" });
    check ({ email_path, ATSPI_DBUS_INTERFACE_EDITABLE_TEXT, "Clear", {}, DBUS_ERROR_UNKNOWN_METHOD, unknown });
}

TEST_F (ATSPI_BRIDGE, OnARealBusTheTreeIsServedAndChangesAreSignalled)
{
    // A private bus with its own client connection; the test stops if the client did not connect.
    test::PRIVATE_BUS_T bus;
    ASSERT_TRUE (bus.client->is_open());
    test::LOG_CAPTURE_T log;

    const auto address = bus.address;
    // The bridge reads its settings through this lookup: only AT_SPI_BUS_ADDRESS is answered, with
    // the private bus, and every other name gets an empty string.
    ATSPI_BRIDGE_T bridge ("Sonvella", [address] (const char* name) { return juce::String (name) == "AT_SPI_BUS_ADDRESS" ? address : juce::String(); });
    bridge.start();
    ASSERT_TRUE (bridge.is_serving());

    // The bus has no registry: the program says so and serves its objects all the same.
    ASSERT_TRUE (test::run_until ([&] { return log.count_starting_with ("[a11y] the accessibility registry did not take the program: ") == 1; }));

    // The bridge is the first to connect after the client.
    const std::string bridge_name = ":1.1";
    // Now asked over the bus rather than through the handler directly.
    const auto windows = bus.call (bridge_name, ATSPI_OBJECTS_T::ROOT_PATH, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetChildren");
    ASSERT_EQ (windows.error(), "");
    ASSERT_EQ (windows.list().size(), 1u);
    const auto children = bus.call (bridge_name, windows.list()[0], ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetChildren").list();
    ASSERT_EQ (children.size(), 5u);
    // Indexes follow the layout order: 2 is the toggle and 4 is the email field.
    const auto& toggle_path = children[2];
    const auto& email_path = children[4];

    // Moving focus sends one signal on the object that loses it and one on the object that gains
    // it.
    email.getAccessibilityHandler()->grabFocus();
    EXPECT_TRUE (bus.heard (email_path + " StateChanged focused 1"));
    toggle.getAccessibilityHandler()->grabFocus();
    EXPECT_TRUE (bus.heard (email_path + " StateChanged focused 0"));
    EXPECT_TRUE (bus.heard (toggle_path + " StateChanged focused 1"));

    // Checking the toggle is signalled with detail 1.
    toggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (bus.heard (toggle_path + " StateChanged checked 1"));

    // Typing at the end is reported where it happened.
    email.setText ("ann");
    EXPECT_TRUE (bus.heard (email_path + " TextChanged insert 0"));
    email.moveCaretToEnd();
    // With the caret after the three characters, the insertion is reported at offset 3.
    email.insertTextAtCaret ("e");
    EXPECT_TRUE (bus.heard (email_path + " TextChanged insert 3"));

    // A control that goes takes its path with it.
    content.removeChildComponent (&toggle);
    // Invalidating the handler is what the bridge sees: it signals defunct, and the old path then
    // answers UnknownObject.
    toggle.invalidateAccessibilityHandler();
    EXPECT_TRUE (bus.heard (toggle_path + " StateChanged defunct 1"));
    EXPECT_EQ (bus.call (bridge_name, toggle_path, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetRole").error(),
               "org.freedesktop.DBus.Error.UnknownObject");
}

// Without a reachable session bus, the bridge starts without serving and logs exactly one line
// that says why.
TEST (ATSPI_BRIDGE_WITHOUT_BUS, StartsServingNothingAndLogsOneLine)
{
    struct CASE_T
    {
        const char* session_address;
        const char* line;
    };
    // An empty address means no session bus; an address whose socket does not exist is a bus not
    // reached, and that line goes on with the failure's detail.
    const CASE_T cases[] = {
        { "", "[a11y] no session bus: screen readers are not served" },
        { "unix:path=/nonexistent/sonvella/bus", "[a11y] session bus not reached: " },
    };

    for (const auto& entry : cases)
    {
        SCOPED_TRACE (entry.line);
        // A fresh capture for each case, so each count covers only that bridge's start.
        test::LOG_CAPTURE_T log;
        const juce::String session_address (entry.session_address);
        // Only DBUS_SESSION_BUS_ADDRESS is answered; AT_SPI_BUS_ADDRESS and every other name come
        // back empty.
        ATSPI_BRIDGE_T bridge ("Sonvella", [session_address] (const char* name) {
            return juce::String (name) == "DBUS_SESSION_BUS_ADDRESS" ? session_address : juce::String();
        });
        bridge.start();
        EXPECT_FALSE (bridge.is_serving());
        // ASSERT, so that a wrong count stops before the first line is read.
        ASSERT_EQ (log.lines().size(), 1) << log.lines().joinIntoString ("\n");
        EXPECT_TRUE (log.lines()[0].startsWith (entry.line)) << log.lines()[0];
    }
}
} // namespace
} // namespace sonvella
