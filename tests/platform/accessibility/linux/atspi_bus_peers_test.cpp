// The screen-reader bridge against the other processes of the desktop, each a real client of a
// private bus: status signals of malformed shapes or from anyone but the launcher, calls on
// controls the user cannot reach, edits that break a field's rules, coordinates at the ends of
// int32, and clipboard bytes held by another X client that are not UTF-8.
#include "platform/accessibility/linux/atspi_bridge.h"
#include "platform/accessibility/linux/private_bus.h"
#include "support/desktop_host.h"
#include "support/log_capture.h"
#include "support/message_loop.h"
#include "support/x_selection_owner.h"

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <tuple>
#include <vector>

namespace sonvella
{
namespace
{
using test::BUS_PEER_T;
using test::BUS_REPLY_T;
using test::PRIVATE_BUS_T;
using test::WRITE_ARGS;

constexpr const char* PROPERTIES = "org.freedesktop.DBus.Properties";

//==============================================================================
// A session bus with the accessibility bus's launcher on it (a client of the test that owns
// org.a11y.Bus and answers as at-spi-bus-launcher does), the accessibility bus it names, and the
// bridge of the program started on that session.
struct DESKTOP_T
{
    explicit DESKTOP_T (WRITE_ARGS status_reply = on_or_off (false))
        : status (std::move (status_reply))
    {
        EXPECT_TRUE (launcher.own ("org.a11y.Bus"));
        launcher.answer = [this] (DBusMessage& call) -> DBusMessage* {
            if (dbus_message_is_method_call (&call, PROPERTIES, "GetAll"))
            {
                ++status_requests;
                auto* reply = dbus_message_new_method_return (&call);
                DBUS_WRITER_T writer (*reply);
                status (writer);
                return reply;
            }

            if (dbus_message_is_method_call (&call, "org.a11y.Bus", "GetAddress"))
            {
                ++address_requests;
                auto* reply = dbus_message_new_method_return (&call);
                DBUS_WRITER_T (*reply).text (accessibility.address);
                return reply;
            }

            return nullptr;
        };

        const auto address = session.address;
        bridge = std::make_unique<ATSPI_BRIDGE_T> ("Sonvella", [address] (const char* name) {
            return juce::String (name) == "DBUS_SESSION_BUS_ADDRESS" ? address : juce::String();
        });
        bridge->start();
    }

    // An a{sv} of IsEnabled.
    static WRITE_ARGS on_or_off (bool on)
    {
        return [on] (DBUS_WRITER_T& out) {
            out.array ("{sv}", [on] (DBUS_WRITER_T& entries) {
                entries.container (DBUS_TYPE_DICT_ENTRY, nullptr, [on] (DBUS_WRITER_T& entry) {
                    entry.text ("IsEnabled").variant ("b", [on] (DBUS_WRITER_T& v) { v.boolean (on); });
                });
            });
        };
    }

    // A PropertiesChanged signal on the launcher's path with the body `write`.
    static DBusMessage* status_signal (const WRITE_ARGS& write)
    {
        auto* signal = dbus_message_new_signal ("/org/a11y/bus", PROPERTIES, "PropertiesChanged");
        DBUS_WRITER_T writer (*signal);
        write (writer);
        return signal;
    }

    // Runs the message loop, answering as the launcher, until `condition` holds.
    template <typename CONDITION>
    bool launcher_sees (CONDITION condition)
    {
        return test::run_until ([&] {
            launcher.pump();
            return condition();
        });
    }

    test::LOG_CAPTURE_T log;
    PRIVATE_BUS_T session;
    PRIVATE_BUS_T accessibility;
    BUS_PEER_T launcher { session.address };
    WRITE_ARGS status;
    int status_requests = 0;
    int address_requests = 0;
    std::unique_ptr<ATSPI_BRIDGE_T> bridge;
};

// An a{sv} whose one entry is `name` with a variant written by `value`, in a body led by the
// interface name: the shape of a status signal.
WRITE_ARGS status_body (const char* name, const char* value_signature, const WRITE_ARGS& value)
{
    return [=] (DBUS_WRITER_T& out) {
        out.text ("org.a11y.Status").array ("{sv}", [&] (DBUS_WRITER_T& entries) {
            entries.container (DBUS_TYPE_DICT_ENTRY, nullptr, [&] (DBUS_WRITER_T& entry) { entry.text (name).variant (value_signature, value); });
        });
        out.array ("s", [] (DBUS_WRITER_T&) {});
    };
}

TEST (ATSPI_BUS_PEERS, StatusSignalsCountOnlyWhenWellFormedAndFromTheLauncher)
{
    DESKTOP_T desktop;
    ASSERT_TRUE (desktop.launcher_sees ([&] { return desktop.log.count_starting_with ("[a11y] accessibility is off on this desktop") == 1; }));

    const auto on = [] (DBUS_WRITER_T& v) { v.boolean (true); };
    const auto text_x = [] (DBUS_WRITER_T& v) { v.text ("x"); };

    // What any process of the desktop can emit on the launcher's path.
    struct ROW_T
    {
        const char* shape;
        WRITE_ARGS body;
    };
    const ROW_T rows[] = {
        { "{'IsEnabled': 'x'} (a{ss})", [] (DBUS_WRITER_T& out) {
             out.text ("org.a11y.Status").array ("{ss}", [] (DBUS_WRITER_T& entries) {
                 entries.container (DBUS_TYPE_DICT_ENTRY, nullptr, [] (DBUS_WRITER_T& entry) { entry.text ("IsEnabled").text ("x"); });
             });
             out.array ("s", [] (DBUS_WRITER_T&) {});
         } },
        { "{1: <true>} (a{iv})", [] (DBUS_WRITER_T& out) {
             out.text ("org.a11y.Status").array ("{iv}", [] (DBUS_WRITER_T& entries) {
                 entries.container (DBUS_TYPE_DICT_ENTRY, nullptr, [] (DBUS_WRITER_T& entry) {
                     entry.int32 (1).variant ("b", [] (DBUS_WRITER_T& v) { v.boolean (true); });
                 });
             });
             out.array ("s", [] (DBUS_WRITER_T&) {});
         } },
        { "{'IsEnabled': <'x'>}", status_body ("IsEnabled", "s", text_x) },
        { "the interface only", [] (DBUS_WRITER_T& out) { out.text ("org.a11y.Status"); } },
        { "no arguments", [] (DBUS_WRITER_T&) {} },
        { "a number for the interface", [] (DBUS_WRITER_T& out) { out.int32 (7).array ("{sv}", [] (DBUS_WRITER_T&) {}); } },
        { "a{sv} first", DESKTOP_T::on_or_off (true) },
        // Well formed, and turning accessibility on: but not from the launcher.
        { "{'IsEnabled': <true>} from another sender", status_body ("IsEnabled", "b", on) },
        { "{'ScreenReaderEnabled': <true>} from another sender", status_body ("ScreenReaderEnabled", "b", on) },
    };

    auto& stranger = *desktop.session.client;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.shape);
        stranger.send (DESKTOP_T::status_signal (row.body));
    }

    // The bus has passed on every signal of the stranger once it answers the stranger's call after
    // them; the launcher then leaves and comes back, which the bridge hears after those signals
    // and answers with a new status request.
    EXPECT_EQ (stranger.call (DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "GetId").error(), "");
    const auto requests = desktop.status_requests;
    dbus_bus_release_name (desktop.launcher.connection, "org.a11y.Bus", nullptr);
    EXPECT_TRUE (desktop.launcher.own ("org.a11y.Bus"));
    ASSERT_TRUE (desktop.launcher_sees ([&] { return desktop.status_requests > requests; }));

    EXPECT_EQ (desktop.address_requests, 0);

    // Once the bridge follows the launcher again (it says so after its last status request), the
    // launcher's own signal turns it on.
    ASSERT_TRUE (desktop.launcher_sees ([&] { return desktop.log.count_starting_with ("[a11y] accessibility is off on this desktop") == 2; }));
    EXPECT_FALSE (desktop.bridge->is_serving());
    desktop.launcher.send (DESKTOP_T::status_signal (status_body ("ScreenReaderEnabled", "b", on)));
    EXPECT_TRUE (desktop.launcher_sees ([&] { return desktop.bridge->is_serving(); }));
    EXPECT_EQ (desktop.address_requests, 1);
}

TEST (ATSPI_BUS_PEERS, TheLaunchersRepliesPassTheSameChecks)
{
    struct ROW_T
    {
        const char* shape;
        WRITE_ARGS reply;
        const char* line;
    };
    const ROW_T rows[] = {
        { "a{ss}", [] (DBUS_WRITER_T& out) {
             out.array ("{ss}", [] (DBUS_WRITER_T& entries) {
                 entries.container (DBUS_TYPE_DICT_ENTRY, nullptr, [] (DBUS_WRITER_T& entry) { entry.text ("IsEnabled").text ("x"); });
             });
         },
          "[a11y] the accessibility bus's launcher answered in an unknown form: screen readers are not served" },
        { "a{iv}", [] (DBUS_WRITER_T& out) {
             out.array ("{iv}", [] (DBUS_WRITER_T& entries) {
                 entries.container (DBUS_TYPE_DICT_ENTRY, nullptr, [] (DBUS_WRITER_T& entry) {
                     entry.int32 (1).variant ("b", [] (DBUS_WRITER_T& v) { v.boolean (true); });
                 });
             });
         },
          "[a11y] the accessibility bus's launcher answered in an unknown form: screen readers are not served" },
        { "nothing", [] (DBUS_WRITER_T&) {}, "[a11y] the accessibility bus's launcher answered in an unknown form: screen readers are not served" },
        { "{'IsEnabled': <'x'>}", [] (DBUS_WRITER_T& out) {
             out.array ("{sv}", [] (DBUS_WRITER_T& entries) {
                 entries.container (DBUS_TYPE_DICT_ENTRY, nullptr, [] (DBUS_WRITER_T& entry) {
                     entry.text ("IsEnabled").variant ("s", [] (DBUS_WRITER_T& v) { v.text ("x"); });
                 });
             });
         },
          "[a11y] accessibility is off on this desktop: waiting for a screen reader" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.shape);
        DESKTOP_T desktop (row.reply);
        EXPECT_TRUE (desktop.launcher_sees ([&] { return desktop.log.count_starting_with (row.line) == 1; })) << desktop.log.lines().joinIntoString ("\n");
        EXPECT_EQ (desktop.address_requests, 0);
        EXPECT_FALSE (desktop.bridge->is_serving());
    }
}

//==============================================================================
// A window of controls whose bridge serves them on a private accessibility bus; the test's client
// learns their paths as a screen reader does, by walking the tree.
class BUS_PEERS : public ::testing::Test
{
protected:
    BUS_PEERS()
    {
        send_code.onClick = [this] { ++send_code_clicks; };
        get_started.onClick = [this] { ++get_started_clicks; };
        disabled_button.onClick = [this] { ++disabled_clicks; };
        email.setTitle ("Email");
        code.setTitle ("Code");
        code.setInputRestrictions (6, "0123456789");
        limited.setTitle ("Limited");
        limited.setInputRestrictions (320);
        stale_field.setTitle ("Stale field");
        disabled_field.setTitle ("Disabled field");
        tempo.setTitle ("Tempo");
        tempo.setRange (40.0, 240.0, 1.0);
        tempo.setValue (120.0);

        juce::Component* controls[] = { &send_code, &email, &code, &limited, &disabled_button, &disabled_field, &tempo };
        int y = 0;

        for (auto* control : controls)
        {
            control->setBounds (10, y += 34, 200, 30);
            content.addAndMakeVisible (control);
        }

        // A screen of its own, shown now and hidden later, as the program's state trees are.
        other_screen.setBounds (220, 0, 200, 300);
        get_started.setBounds (0, 40, 200, 30);
        stale_field.setBounds (0, 80, 200, 30);
        other_screen.addAndMakeVisible (get_started);
        other_screen.addAndMakeVisible (stale_field);
        content.addAndMakeVisible (other_screen);
        content.setSize (440, 320);
    }

    void SetUp() override
    {
        ASSERT_TRUE (bus.client->is_open());
        const auto address = bus.address;
        bridge = std::make_unique<ATSPI_BRIDGE_T> ("Sonvella", [address] (const char* name) {
            return juce::String (name) == "AT_SPI_BUS_ADDRESS" ? address : juce::String();
        });
        bridge->start();
        ASSERT_TRUE (bridge->is_serving());
    }

    // The path of the control a client finds under this name, walking the tree from the root.
    std::string path_of (const std::string& name)
    {
        std::vector<std::string> pending { ATSPI_OBJECTS_T::ROOT_PATH };

        while (! pending.empty())
        {
            const auto path = pending.back();
            pending.pop_back();

            for (const auto& child : call (path, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetChildren").list())
            {
                if (property (child, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "Name").text() == name)
                    return child;

                pending.push_back (child);
            }
        }

        ADD_FAILURE() << "no object named " << name;
        return {};
    }

    BUS_REPLY_T call (const std::string& path, const char* interface, const char* member, const WRITE_ARGS& args = {})
    {
        return bus.call (bridge_name, path, interface, member, args);
    }

    BUS_REPLY_T property (const std::string& path, const char* interface, const char* name)
    {
        return call (path, PROPERTIES, "Get", [&] (DBUS_WRITER_T& out) { out.text (interface).text (name); });
    }

    juce::TextButton send_code { "Send code" };
    juce::TextEditor email;
    juce::TextEditor code;
    juce::TextEditor limited;
    juce::TextButton disabled_button { "Disabled" };
    juce::TextEditor disabled_field;
    juce::Slider tempo { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    juce::Component other_screen;
    juce::TextButton get_started { "Get Started" };
    juce::TextEditor stale_field;
    juce::Component content;
    test::DESKTOP_HOST_T window { content, 440, 320 };
    int send_code_clicks = 0;
    int get_started_clicks = 0;
    int disabled_clicks = 0;

    PRIVATE_BUS_T bus;
    std::unique_ptr<ATSPI_BRIDGE_T> bridge;
    // The bridge is the first to connect after the test's client.
    const std::string bridge_name = ":1.1";
};

TEST_F (BUS_PEERS, WhatTheUserCannotReachCannotBePressedEditedOrFocused)
{
    // Paths learnt while everything showed, then kept, as a screen reader keeps them.
    const auto stale_button = path_of ("Get Started");
    const auto stale_field_path = path_of ("Stale field");
    const auto disabled = path_of ("Disabled");
    const auto disabled_field_path = path_of ("Disabled field");
    const auto tempo_path = path_of ("Tempo");
    other_screen.setVisible (false);
    disabled_button.setEnabled (false);
    disabled_field.setEnabled (false);
    tempo.setEnabled (false);
    stale_field.setText ("kept", false);
    disabled_field.setText ("kept", false);

    const auto press = [] (DBUS_WRITER_T& out) { out.int32 (0); };
    const auto contents = [] (DBUS_WRITER_T& out) { out.text ("new"); };
    const auto insert = [] (DBUS_WRITER_T& out) { out.int32 (0).text ("new").int32 (3); };
    const auto remove = [] (DBUS_WRITER_T& out) { out.int32 (0).int32 (4); };
    const auto value = [] (DBUS_WRITER_T& out) {
        out.text (ATSPI_DBUS_INTERFACE_VALUE).text ("CurrentValue").variant ("d", [] (DBUS_WRITER_T& v) { v.number (132.0); });
    };

    struct ROW_T
    {
        const char* target;
        std::string path;
        const char* interface;
        const char* member;
        WRITE_ARGS args;
        // A disabled editor reads as read-only text: it offers no editing at all.
        const char* error = DBUS_ERROR_ACCESS_DENIED;
    };
    const ROW_T rows[] = {
        { "a button of a hidden screen", stale_button, ATSPI_DBUS_INTERFACE_ACTION, "DoAction", press },
        { "a button of a hidden screen", stale_button, ATSPI_DBUS_INTERFACE_COMPONENT, "GrabFocus", {} },
        { "a disabled button", disabled, ATSPI_DBUS_INTERFACE_ACTION, "DoAction", press },
        { "a disabled button", disabled, ATSPI_DBUS_INTERFACE_COMPONENT, "GrabFocus", {} },
        { "a field of a hidden screen", stale_field_path, ATSPI_DBUS_INTERFACE_EDITABLE_TEXT, "SetTextContents", contents },
        { "a field of a hidden screen", stale_field_path, ATSPI_DBUS_INTERFACE_EDITABLE_TEXT, "InsertText", insert },
        { "a field of a hidden screen", stale_field_path, ATSPI_DBUS_INTERFACE_EDITABLE_TEXT, "DeleteText", remove },
        { "a field of a hidden screen", stale_field_path, ATSPI_DBUS_INTERFACE_COMPONENT, "GrabFocus", {} },
        { "a disabled field", disabled_field_path, ATSPI_DBUS_INTERFACE_EDITABLE_TEXT, "SetTextContents", contents, DBUS_ERROR_UNKNOWN_METHOD },
        { "a disabled field", disabled_field_path, ATSPI_DBUS_INTERFACE_COMPONENT, "GrabFocus", {} },
        { "a disabled slider", tempo_path, PROPERTIES, "Set", value },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::string (row.target) + ": " + row.member);
        EXPECT_EQ (call (row.path, row.interface, row.member, row.args).error(), row.error);
    }

    test::drain_messages();
    EXPECT_EQ (get_started_clicks, 0);
    EXPECT_EQ (disabled_clicks, 0);
    EXPECT_EQ (stale_field.getText(), "kept");
    EXPECT_EQ (disabled_field.getText(), "kept");
    EXPECT_EQ (tempo.getValue(), 120.0);
    EXPECT_FALSE (get_started.hasKeyboardFocus (true) || stale_field.hasKeyboardFocus (true) || disabled_button.hasKeyboardFocus (true));

    // What shows and is enabled is used as before.
    EXPECT_EQ (call (path_of ("Send code"), ATSPI_DBUS_INTERFACE_ACTION, "DoAction", press).error(), "");
    EXPECT_TRUE (test::run_until ([this] { return send_code_clicks == 1; }));
}

TEST_F (BUS_PEERS, EditsThroughTheBusKeepEachFieldsRulesAsTypingDoes)
{
    const auto code_path = path_of ("Code");
    const auto limited_path = path_of ("Limited");
    const std::string megabyte (1 << 20, 'a');

    struct ROW_T
    {
        const char* edit;
        std::string path;
        juce::TextEditor& field;
        juce::String before;
        const char* member;
        WRITE_ARGS args;
        juce::String after;
        bool exactly_as_asked;
    };
    const ROW_T rows[] = {
        { "letters into digits", code_path, code, "", "SetTextContents", [] (DBUS_WRITER_T& out) { out.text ("x1y2z3-9999999"); }, "123999", false },
        { "a digit into a full field", code_path, code, "123456", "InsertText", [] (DBUS_WRITER_T& out) { out.int32 (0).text ("9").int32 (1); }, "123456", false },
        { "a digit into the middle", code_path, code, "1256", "InsertText", [] (DBUS_WRITER_T& out) { out.int32 (2).text ("34").int32 (2); }, "123456", true },
        { "a deletion", code_path, code, "123456", "DeleteText", [] (DBUS_WRITER_T& out) { out.int32 (1).int32 (3); }, "1456", true },
        { "a megabyte into 320 characters", limited_path, limited, "", "SetTextContents", [&] (DBUS_WRITER_T& out) { out.text (megabyte.c_str()); },
          juce::String (megabyte.substr (0, 320)), false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.edit);
        row.field.setText (row.before, false);
        const auto reply = call (row.path, ATSPI_DBUS_INTERFACE_EDITABLE_TEXT, row.member, row.args);
        ASSERT_EQ (reply.error(), "");
        EXPECT_EQ (reply.basic<dbus_bool_t>() != FALSE, row.exactly_as_asked);
        EXPECT_EQ (row.field.getText(), row.after);
    }

    // The field's whole new text was told once, at the place it went in.
    EXPECT_TRUE (bus.heard (limited_path + " TextChanged insert 0"));
}

TEST_F (BUS_PEERS, CoordinatesAtTheEndsOfInt32AreHeldNotOverflowed)
{
    email.setText ("ann@example.com", false);
    const auto email_path = path_of ("Email");
    const auto button_path = path_of ("Send code");
    const auto length = email.getTotalNumChars();

    const auto text_call = [&] (const char* member, const WRITE_ARGS& args) { return call (email_path, ATSPI_DBUS_INTERFACE_TEXT, member, args); };
    const auto component_call = [&] (const char* member, const WRITE_ARGS& args) { return call (button_path, ATSPI_DBUS_INTERFACE_COMPONENT, member, args); };

    // A character past the end has no width, wherever the offset is.
    for (const auto& [start, coordinates] : { std::pair<int, dbus_uint32_t> { INT_MAX, ATSPI_COORD_TYPE_SCREEN }, { INT_MAX, ATSPI_COORD_TYPE_WINDOW }, { length, ATSPI_COORD_TYPE_PARENT }, { INT_MIN, ATSPI_COORD_TYPE_WINDOW } })
    {
        SCOPED_TRACE (juce::String (start) + " " + juce::String (coordinates));
        const auto box = text_call ("GetCharacterExtents", [start = start, coordinates = coordinates] (DBUS_WRITER_T& out) { out.int32 (start).uint32 (coordinates); });
        ASSERT_EQ (box.error(), "");
        ASSERT_EQ (box.numbers().size(), 4u);
        EXPECT_EQ (box.numbers()[2], 0);
    }

    EXPECT_EQ (text_call ("GetRangeExtents", [] (DBUS_WRITER_T& out) { out.int32 (INT_MIN).int32 (INT_MAX).uint32 (ATSPI_COORD_TYPE_PARENT); }).error(), "");

    // No character lies at a point far outside the field.
    for (const auto& [x, y, coordinates] : { std::tuple<int, int, dbus_uint32_t> { INT_MAX, INT_MAX, ATSPI_COORD_TYPE_WINDOW },
                                             { INT_MIN, INT_MIN, ATSPI_COORD_TYPE_SCREEN },
                                             { INT_MIN, INT_MAX, ATSPI_COORD_TYPE_PARENT } })
    {
        SCOPED_TRACE (juce::String (x) + "," + juce::String (y) + " " + juce::String (coordinates));
        const auto offset = text_call ("GetOffsetAtPoint", [x = x, y = y, coordinates = coordinates] (DBUS_WRITER_T& out) { out.int32 (x).int32 (y).uint32 (coordinates); });
        ASSERT_EQ (offset.error(), "");
        EXPECT_EQ (offset.basic<dbus_int32_t>(), -1);

        const auto contains = component_call ("Contains", [x = x, y = y, coordinates = coordinates] (DBUS_WRITER_T& out) { out.int32 (x).int32 (y).uint32 (coordinates); });
        ASSERT_EQ (contains.error(), "");
        EXPECT_EQ (contains.basic<dbus_bool_t>(), FALSE);

        const auto found = component_call ("GetAccessibleAtPoint", [x = x, y = y, coordinates = coordinates] (DBUS_WRITER_T& out) { out.int32 (x).int32 (y).uint32 (coordinates); });
        ASSERT_EQ (found.error(), "");
        EXPECT_EQ (found.reference(), ATSPI_OBJECTS_T::NULL_PATH);
    }

    // A coordinate type no client should send reads as the screen's.
    const auto screen = component_call ("GetExtents", [] (DBUS_WRITER_T& out) { out.uint32 (ATSPI_COORD_TYPE_SCREEN); });
    EXPECT_EQ (component_call ("GetExtents", [] (DBUS_WRITER_T& out) { out.uint32 (UINT_MAX); }).numbers(), screen.numbers());
}

TEST_F (BUS_PEERS, ClipboardBytesThatAreNotUtf8ReachTheBusOnlyAsReplacementCharacters)
{
    const auto email_path = path_of ("Email");
    const auto whole_text = [] (DBUS_WRITER_T& out) { out.int32 (0).int32 (-1); };

    // A lone surrogate, and a code point above U+10FFFF, held by another X client. This field has
    // no filter of its own (the program's fields refuse such text: tests/view/controls), so it
    // takes them; clients hear and read U+FFFD in their place.
    for (const std::string bytes : { "x\xed\xa0\x80y", "x\xf4\x90\x80\x80y" })
    {
        SCOPED_TRACE (juce::String::toHexString (bytes.data(), (int) bytes.size()));
        email.setText ("ann", false);
        // Visited as a screen reader does, so its changes are told.
        ASSERT_EQ (call (email_path, ATSPI_DBUS_INTERFACE_TEXT, "GetText", whole_text).text(), "ann");
        bus.client->signals.clear();

        test::X_SELECTION_OWNER_T clipboard (bytes);
        ASSERT_TRUE (clipboard.owns_clipboard());
        EXPECT_EQ (call (email_path, ATSPI_DBUS_INTERFACE_EDITABLE_TEXT, "PasteText", [] (DBUS_WRITER_T& out) { out.int32 (3); }).error(), "");
        EXPECT_GE (clipboard.times_read(), 1);

        EXPECT_TRUE (bus.heard (email_path + " TextChanged insert 3"));
        EXPECT_EQ (call (email_path, ATSPI_DBUS_INTERFACE_TEXT, "GetText", whole_text).text(), "annx\xef\xbf\xbdy");
    }
}
} // namespace
} // namespace sonvella
