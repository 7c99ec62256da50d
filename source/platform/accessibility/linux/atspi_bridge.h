// The program's accessibility tree on Linux's accessibility bus (AT-SPI 2), where screen readers
// such as Orca find it. At start it asks the session bus whether the desktop's accessibility is on
// (as the accessibility bus's launcher says, on at once or later when a screen reader starts); then
// it connects to the accessibility bus, serves the program's objects there and registers the
// program with the registry. Everything runs on the message thread, driven by the event loop's
// file-descriptor callbacks. Without a session bus it does nothing and says so in one log line.
#pragma once

#include "platform/accessibility/linux/atspi_events.h"
#include "platform/accessibility/linux/atspi_objects.h"
#include "platform/accessibility/linux/atspi_requests.h"
#include "platform/accessibility/linux/dbus_loop.h"

#include <dbus/dbus.h>

#include <functional>
#include <memory>
#include <string>

namespace sonvella
{
class ATSPI_BRIDGE_T
{
public:
    // `environment` reads variables (getenv in the program): DBUS_SESSION_BUS_ADDRESS and
    // XDG_RUNTIME_DIR find the session bus, AT_SPI_BUS_ADDRESS names an accessibility bus to use
    // at once.
    ATSPI_BRIDGE_T (juce::String application_name, std::function<juce::String (const char*)> environment);
    ~ATSPI_BRIDGE_T();

    ATSPI_BRIDGE_T (const ATSPI_BRIDGE_T&) = delete;
    ATSPI_BRIDGE_T& operator= (const ATSPI_BRIDGE_T&) = delete;

    void start();

    // True once the program's objects are served on the accessibility bus.
    bool is_serving() const { return accessibility_bus != nullptr; }

private:
    struct CONNECTION_DELETER_T
    {
        void operator() (DBusConnection* connection) const;
    };
    using CONNECTION_PTR_T = std::unique_ptr<DBusConnection, CONNECTION_DELETER_T>;

    juce::String application_name;
    std::function<juce::String (const char*)> environment;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    CONNECTION_PTR_T session_bus;
    std::unique_ptr<DBUS_LOOP_T> session_loop;
    bool asking_for_address = false;
    // The launcher's unique name, and the match rule for its status signals.
    std::string launcher;
    std::string launcher_rule;

    ATSPI_OBJECTS_T objects;
    ATSPI_REQUESTS_T requests;
    CONNECTION_PTR_T accessibility_bus;
    std::unique_ptr<DBUS_LOOP_T> accessibility_loop;
    std::unique_ptr<ATSPI_EVENTS_T> events;

    juce::String session_bus_address() const;
    void read_status();
    void on_status (DBusMessage& reply);
    // Takes status signals from this unique name only (none for nullptr or a name that is not a
    // unique name); true when that is a name other than before.
    bool follow_launcher (const char* unique_name);
    void ask_for_address();
    void connect_accessibility_bus (const juce::String& address);
    void embed();

    // Sends a call and hands its reply (or error) to `on_reply` on the message thread.
    void call (DBusConnection& connection, DBusMessage* message, std::function<void (DBusMessage&)> on_reply);

    static DBusHandlerResult on_session_message (DBusConnection*, DBusMessage*, void*);
    static DBusHandlerResult on_object_call (DBusConnection*, DBusMessage*, void*);
    static DBusHandlerResult on_cache_call (DBusConnection*, DBusMessage*, void*);
};
} // namespace sonvella
