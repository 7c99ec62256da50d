/*
 * Connects the program to the accessibility bus and answers screen readers there. The bus address
 * comes from AT_SPI_BUS_ADDRESS, or else from the launcher on the session bus, which is asked only
 * once its status says accessibility is on. Connecting registers handlers for all object paths and
 * the cache path, creates the event sender, and embeds the program in the registry. Replies arrive
 * through call, whose callbacks check the shared alive token.
 */
#include "platform/accessibility/linux/atspi_bridge.h"

#include "base/log/file_log.h"
#include "platform/accessibility/linux/atspi_status.h"
#include "platform/accessibility/linux/dbus_writer.h"

#include <atspi/atspi-constants.h>

#include <sys/stat.h>

namespace sonvella
{
namespace
{
// Where clients ask for a whole tree at once; the program offers none, so they walk it.
constexpr const char* CACHE_PATH = "/org/a11y/atspi/cache";
// How much of what clients sent the program holds at most before it reads on (well above the
// largest text a field takes; a single larger message is still read whole).
constexpr long MAX_UNANSWERED_BYTES = 4 * 1024 * 1024;
// How long a call to the launcher or the registry may take.
constexpr int CALL_TIMEOUT_MS = 10000;

// Formats an error reply as its name followed by its message in brackets when the first argument
// is a string, and as the name alone otherwise.
juce::String error_text (DBusMessage& reply)
{
    const char* text = nullptr;

    if (dbus_message_get_args (&reply, nullptr, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID) && text != nullptr)
        return juce::String (dbus_message_get_error_name (&reply)) + " (" + juce::String::fromUTF8 (text) + ")";

    return dbus_message_get_error_name (&reply);
}

// Connects to a bus by address and says hello; nullptr (with the reason) when that fails.
DBusConnection* open_bus (const juce::String& address, juce::String& reason)
{
    DBusError error;
    dbus_error_init (&error);
    // A private connection, so it may be closed here and by CONNECTION_DELETER_T; libdbus forbids
    // closing a shared one.
    auto* connection = dbus_connection_open_private (address.toRawUTF8(), &error);

    // Registering sends the bus the Hello call. A connection refused here is closed and released,
    // and the error reaches the caller through reason.
    if (connection != nullptr && ! dbus_bus_register (connection, &error))
    {
        dbus_connection_close (connection);
        dbus_connection_unref (connection);
        connection = nullptr;
    }

    if (connection == nullptr)
    {
        reason = dbus_error_is_set (&error) ? juce::String::fromUTF8 (error.message) : juce::String ("unknown error");
        dbus_error_free (&error);
        return nullptr;
    }

    // The program goes on when a bus goes away.
    dbus_connection_set_exit_on_disconnect (connection, FALSE);
    // A client that sends faster than the message thread answers waits in the bus: libdbus reads no
    // further while this much that it has read is still unanswered, so memory stays bounded.
    dbus_connection_set_max_received_size (connection, MAX_UNANSWERED_BYTES);
    return connection;
}
} // namespace

void ATSPI_BRIDGE_T::CONNECTION_DELETER_T::operator() (DBusConnection* connection) const
{
    dbus_connection_close (connection);
    dbus_connection_unref (connection);
}

ATSPI_BRIDGE_T::ATSPI_BRIDGE_T (juce::String name, std::function<juce::String (const char*)> environment_to_use)
    : application_name (std::move (name)),
      environment (std::move (environment_to_use)),
      requests (objects, application_name)
{
}

// Clearing the alive token first makes every reply still pending a no-op, because call's handlers
// test it before running their callbacks.
ATSPI_BRIDGE_T::~ATSPI_BRIDGE_T()
{
    *alive = false;
    events.reset();

    if (accessibility_bus != nullptr)
    {
        // The object handlers are removed before the connection is released, so no call reaches
        // this bridge while it is being destroyed.
        dbus_connection_unregister_object_path (accessibility_bus.get(), ATSPI_OBJECTS_T::PATH_PREFIX);
        dbus_connection_unregister_object_path (accessibility_bus.get(), CACHE_PATH);
    }

    accessibility_loop.reset();
    accessibility_bus.reset();

    // The session filter holds this pointer too, so it is removed before the session bus is
    // closed.
    if (session_bus != nullptr)
        dbus_connection_remove_filter (session_bus.get(), on_session_message, this);

    session_loop.reset();
    session_bus.reset();
}

// The session bus's address: the variable, or the per-user bus socket where there is one. Never
// the X11 autolaunch libdbus falls back to, which would start a bus of its own.
juce::String ATSPI_BRIDGE_T::session_bus_address() const
{
    auto address = environment ("DBUS_SESSION_BUS_ADDRESS");

    if (address.isNotEmpty())
        return address;

    const auto runtime = environment ("XDG_RUNTIME_DIR");
    struct stat socket_status
    {
    };

    // Example: with XDG_RUNTIME_DIR set to /run/user/1000 and a socket named bus there, the
    // address is unix:path=/run/user/1000/bus. A relative directory, or a missing or non-socket
    // file, gives an empty address.
    if (runtime.startsWithChar ('/') && stat ((runtime + "/bus").toRawUTF8(), &socket_status) == 0
        && S_ISSOCK (socket_status.st_mode))
        return "unix:path=" + runtime + "/bus";

    return {};
}

void ATSPI_BRIDGE_T::start()
{
    // A given accessibility bus address skips the session bus and the launcher, so no status is
    // read and no later change is followed.
    if (const auto direct = environment ("AT_SPI_BUS_ADDRESS"); direct.isNotEmpty())
    {
        connect_accessibility_bus (direct);
        return;
    }

    const auto address = session_bus_address();

    if (address.isEmpty())
    {
        log_line ("[a11y] no session bus: screen readers are not served");
        return;
    }

    juce::String reason;
    session_bus.reset (open_bus (address, reason));

    if (session_bus == nullptr)
    {
        log_line ("[a11y] session bus not reached: " + reason);
        return;
    }

    session_loop = std::make_unique<DBUS_LOOP_T> (*session_bus);

    // Accessibility turned on later (a screen reader starting) is announced by the launcher, which
    // may also start (or start again) later.
    dbus_connection_add_filter (session_bus.get(), on_session_message, this, nullptr);
    // This rule makes the bus daemon deliver NameOwnerChanged for org.a11y.Bus to the filter
    // above, so a launcher that appears or leaves later is noticed.
    dbus_bus_add_match (session_bus.get(),
                        "type='signal',sender='" DBUS_SERVICE_DBUS "',interface='" DBUS_INTERFACE_DBUS "',"
                        "member='NameOwnerChanged',arg0='org.a11y.Bus'",
                        nullptr);
    // The status is read only after the filter and rule are in place, so a launcher that appears
    // meanwhile is still seen through its owner change.
    read_status();
}

// Takes ownership of message and releases it on every path. A null message is dropped, and after a
// failed send no callback ever runs.
void ATSPI_BRIDGE_T::call (DBusConnection& connection, DBusMessage* message, std::function<void (DBusMessage&)> on_reply)
{
    DBusPendingCall* pending = nullptr;

    if (message == nullptr)
        return;

    if (! dbus_connection_send_with_reply (&connection, message, &pending, CALL_TIMEOUT_MS) || pending == nullptr)
    {
        dbus_message_unref (message);
        return;
    }

    dbus_message_unref (message);

    using HANDLER = std::function<void (DBusMessage&)>;
    // The handler holds a copy of the alive token, so a reply that arrives after the bridge is
    // gone is freed without on_reply being called.
    auto* handler = new HANDLER ([token = alive, on_reply = std::move (on_reply)] (DBusMessage& reply) {
        if (*token)
            on_reply (reply);
    });

    // libdbus runs the notify function when the reply or its timeout error arrives, and runs the
    // free function, which deletes the handler, when the pending call is finalized.
    dbus_pending_call_set_notify (
        pending,
        [] (DBusPendingCall* done, void* data) {
            if (auto* reply = dbus_pending_call_steal_reply (done))
            {
                (*static_cast<HANDLER*> (data)) (*reply);
                dbus_message_unref (reply);
            }
        },
        handler,
        [] (void* data) { delete static_cast<HANDLER*> (data); });
    dbus_pending_call_unref (pending);
}

void ATSPI_BRIDGE_T::read_status()
{
    auto* message = dbus_message_new_method_call (LAUNCHER_NAME, LAUNCHER_PATH, "org.freedesktop.DBus.Properties", "GetAll");
    DBUS_WRITER_T (*message).text (STATUS_INTERFACE);
    call (*session_bus, message, [this] (DBusMessage& reply) { on_status (reply); });
}

void ATSPI_BRIDGE_T::on_status (DBusMessage& reply)
{
    // An error ends this attempt; a later NameOwnerChanged for the launcher starts another one.
    if (dbus_message_get_type (&reply) == DBUS_MESSAGE_TYPE_ERROR)
    {
        log_line ("[a11y] no accessibility bus: " + error_text (reply));
        return;
    }

    const auto status = status_of_reply (reply);

    if (! status.has_value())
    {
        log_line ("[a11y] the accessibility bus's launcher answered in an unknown form: screen readers are not served");
        return;
    }

    // The reply comes from the launcher's unique name: its signals are the only ones to count.
    const bool new_launcher = follow_launcher (dbus_message_get_sender (&reply));

    // When accessibility is on, the address is fetched. When it is off under a launcher already
    // followed, the bridge waits for that launcher's PropertiesChanged signal.
    if (*status)
        ask_for_address();
    else if (new_launcher)
        // A change signalled before the rule for the launcher's signals was in place is missed:
        // asked again, behind the rule, nothing is.
        read_status();
    else
        log_line ("[a11y] accessibility is off on this desktop: waiting for a screen reader");
}

// Switches the followed launcher, and its PropertiesChanged rule with it, and returns true only
// when a new non-empty name is now followed. Example: ":1.7" when nothing is followed adds the
// rule and returns true; the same name again returns false; nullptr drops the rule and returns
// false.
bool ATSPI_BRIDGE_T::follow_launcher (const char* unique_name)
{
    // Only a name the bus gave a connection (":1.42") is followed.
    const std::string name = unique_name != nullptr && unique_name[0] == ':' && dbus_validate_bus_name (unique_name, nullptr)
        ? unique_name
        : "";

    if (name == launcher)
        return false;

    if (! launcher_rule.empty())
        dbus_bus_remove_match (session_bus.get(), launcher_rule.c_str(), nullptr);

    launcher = name;
    launcher_rule.clear();

    if (launcher.empty())
        return false;

    // The sender limits signals to the followed launcher and arg0 limits them to changes of
    // STATUS_INTERFACE.
    launcher_rule = std::string ("type='signal',sender='") + launcher + "',path='" + LAUNCHER_PATH + "',interface='"
        + DBUS_INTERFACE_PROPERTIES + "',member='PropertiesChanged',arg0='" + STATUS_INTERFACE + "'";
    dbus_bus_add_match (session_bus.get(), launcher_rule.c_str(), nullptr);
    return true;
}

// The filter sees every session message but claims none, so pending-call replies and other
// handlers still receive theirs.
DBusHandlerResult ATSPI_BRIDGE_T::on_session_message (DBusConnection*, DBusMessage* message, void* data)
{
    auto& bridge = *static_cast<ATSPI_BRIDGE_T*> (data);

    // On any owner change of org.a11y.Bus, the old launcher is dropped. An empty new owner means
    // the launcher left, and nothing is read until one returns.
    if (const auto owner = launcher_owner_change (*message))
    {
        // A launcher that starts later, or again, is asked afresh; its reply names it.
        bridge.follow_launcher (nullptr);

        if (! owner->empty())
            bridge.read_status();
    }
    else if (const auto status = status_of_signal (*message, bridge.launcher); status.value_or (false))
    {
        bridge.ask_for_address();
    }

    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

void ATSPI_BRIDGE_T::ask_for_address()
{
    // At most one address request runs at a time, and none once connected, because both the status
    // reply and a signal may ask.
    if (accessibility_bus != nullptr || asking_for_address)
        return;

    asking_for_address = true;
    auto* message = dbus_message_new_method_call (LAUNCHER_NAME, LAUNCHER_PATH, "org.a11y.Bus", "GetAddress");
    call (*session_bus, message, [this] (DBusMessage& reply) {
        // The flag is cleared first, whatever the reply, so a later signal can ask again after an
        // error.
        asking_for_address = false;
        const char* address = nullptr;

        if (dbus_message_get_type (&reply) == DBUS_MESSAGE_TYPE_ERROR)
            log_line ("[a11y] no accessibility bus: " + error_text (reply));
        else if (dbus_message_has_signature (&reply, "s")
                 && dbus_message_get_args (&reply, nullptr, DBUS_TYPE_STRING, &address, DBUS_TYPE_INVALID))
            connect_accessibility_bus (juce::String::fromUTF8 (address));
    });
}

void ATSPI_BRIDGE_T::connect_accessibility_bus (const juce::String& address)
{
    juce::String reason;
    accessibility_bus.reset (open_bus (address, reason));

    if (accessibility_bus == nullptr)
    {
        log_line ("[a11y] accessibility bus not reached: " + reason);
        return;
    }

    // The connection's unique name is the bus name in every object reference the program sends.
    const std::string bus_name = dbus_bus_get_unique_name (accessibility_bus.get());
    requests.set_bus_name (bus_name);

    // Static because libdbus keeps a pointer to the table while the path stays registered; the
    // fallback answers every path under PATH_PREFIX.
    static const DBusObjectPathVTable OBJECTS_TABLE { nullptr, on_object_call, nullptr, nullptr, nullptr, nullptr };
    dbus_connection_register_fallback (accessibility_bus.get(), ATSPI_OBJECTS_T::PATH_PREFIX, &OBJECTS_TABLE, this);
    static const DBusObjectPathVTable CACHE_TABLE { nullptr, on_cache_call, nullptr, nullptr, nullptr, nullptr };
    dbus_connection_register_object_path (accessibility_bus.get(), CACHE_PATH, &CACHE_TABLE, this);

    events = std::make_unique<ATSPI_EVENTS_T> (*accessibility_bus, objects, bus_name);
    accessibility_loop = std::make_unique<DBUS_LOOP_T> (*accessibility_bus);
    embed();
}

void ATSPI_BRIDGE_T::embed()
{
    auto* message = dbus_message_new_method_call (ATSPI_DBUS_NAME_REGISTRY, ATSPI_DBUS_PATH_ROOT, "org.a11y.atspi.Socket", "Embed");
    const std::string bus_name = dbus_bus_get_unique_name (accessibility_bus.get());
    DBUS_WRITER_T (*message).reference (bus_name, ATSPI_OBJECTS_T::ROOT_PATH);

    call (*accessibility_bus, message, [this, bus_name] (DBusMessage& reply) {
        if (dbus_message_get_type (&reply) == DBUS_MESSAGE_TYPE_ERROR)
        {
            log_line ("[a11y] the accessibility registry did not take the program: " + error_text (reply));
            return;
        }

        DBusMessageIter arguments, reference;

        // Only a reply of exactly one (so) structure is read, and the desktop reference it holds
        // becomes the application object's Parent.
        if (dbus_message_iter_init (&reply, &arguments) && dbus_message_has_signature (&reply, "(so)"))
        {
            const char* name = nullptr;
            const char* path = nullptr;
            dbus_message_iter_recurse (&arguments, &reference);
            dbus_message_iter_get_basic (&reference, &name);
            dbus_message_iter_next (&reference);
            dbus_message_iter_get_basic (&reference, &path);
            objects.desktop_bus_name = name;
            objects.desktop_path = path;
        }

        log_line ("[a11y] registered on the accessibility bus as " + juce::String (bus_name));
    });
}

DBusHandlerResult ATSPI_BRIDGE_T::on_object_call (DBusConnection* connection, DBusMessage* message, void* data)
{
    if (dbus_message_get_type (message) != DBUS_MESSAGE_TYPE_METHOD_CALL)
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;

    auto& bridge = *static_cast<ATSPI_BRIDGE_T*> (data);
    auto* reply = bridge.requests.answer (*message);

    // A null answer is reported to libdbus as lack of memory, and the message stays unhandled.
    if (reply == nullptr)
        return DBUS_HANDLER_RESULT_NEED_MEMORY;

    // A reply is built even when the caller asked for none; in that case it is only freed.
    if (! dbus_message_get_no_reply (message))
        dbus_connection_send (connection, reply, nullptr);

    dbus_message_unref (reply);
    return DBUS_HANDLER_RESULT_HANDLED;
}

DBusHandlerResult ATSPI_BRIDGE_T::on_cache_call (DBusConnection* connection, DBusMessage* message, void*)
{
    if (! dbus_message_is_method_call (message, ATSPI_DBUS_INTERFACE_CACHE, "GetItems"))
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;

    auto* reply = dbus_message_new_method_return (message);

    if (reply == nullptr)
        return DBUS_HANDLER_RESULT_NEED_MEMORY;

    DBUS_WRITER_T (*reply).array ("((so)(so)(so)iiassusau)", [] (DBUS_WRITER_T&) {});
    dbus_connection_send (connection, reply, nullptr);
    dbus_message_unref (reply);
    return DBUS_HANDLER_RESULT_HANDLED;
}
} // namespace sonvella
