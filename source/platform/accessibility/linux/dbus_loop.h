// Runs one libdbus connection on JUCE's message thread: its sockets are watched through the event
// loop's file-descriptor callbacks, its timeouts (the deadlines of calls awaiting a reply) are JUCE
// timers, and whatever it has read is dispatched as soon as libdbus says so. No thread of its own.
#pragma once

#include <dbus/dbus.h>

#include <map>
#include <memory>
#include <vector>

namespace sonvella
{
class DBUS_LOOP_T
{
public:
    // Takes over the connection's watch, timeout and dispatch functions until destroyed; the
    // connection must outlive this.
    explicit DBUS_LOOP_T (DBusConnection& connection);
    ~DBUS_LOOP_T();

    DBUS_LOOP_T (const DBUS_LOOP_T&) = delete;
    DBUS_LOOP_T& operator= (const DBUS_LOOP_T&) = delete;

    // Dispatches every message read so far.
    void dispatch_all();

private:
    class TIMEOUT_T;

    DBusConnection& connection;
    // Cleared as this goes, so a callback already queued by the event loop does nothing.
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    std::map<int, std::vector<DBusWatch*>> watches_by_fd;
    std::map<int, short> registered_masks;
    std::map<DBusTimeout*, std::unique_ptr<TIMEOUT_T>> timeouts;
    bool dispatch_posted = false;

    void watch_fd (int fd);
    void on_fd_ready (int fd);
    void post_dispatch();

    static dbus_bool_t add_watch (DBusWatch*, void*);
    static void remove_watch (DBusWatch*, void*);
    static void toggle_watch (DBusWatch*, void*);
    static dbus_bool_t add_timeout (DBusTimeout*, void*);
    static void remove_timeout (DBusTimeout*, void*);
    static void toggle_timeout (DBusTimeout*, void*);
    static void dispatch_status_changed (DBusConnection*, DBusDispatchStatus, void*);
};
} // namespace sonvella
