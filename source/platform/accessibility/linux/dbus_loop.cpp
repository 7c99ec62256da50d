/*
 * Bridges one libdbus connection to JUCE's message thread. Watches are grouped by file descriptor,
 * and each descriptor gets one event-loop callback asking for the union of its enabled watches'
 * flags; when it fires, readiness is polled and passed to the matching watches before dispatching.
 * Timeouts become TIMEOUT_T timers keyed by libdbus's pointer. A dispatch-status change posts one
 * coalesced asynchronous dispatch. The shared `alive` flag, copied into every queued callback,
 * makes those callbacks do nothing once this object is destroyed.
 */
#include "platform/accessibility/linux/dbus_loop.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <poll.h>

namespace sonvella
{
// One of libdbus's timeouts, as a JUCE timer: started while libdbus has it enabled.
class DBUS_LOOP_T::TIMEOUT_T final : private juce::Timer
{
public:
    explicit TIMEOUT_T (DBusTimeout& timeout_to_use)
        : timeout (timeout_to_use)
    {
        refresh();
    }
    ~TIMEOUT_T() override { stopTimer(); }

    void refresh()
    {
        // An interval of 0 ms is raised to 1 ms, so an enabled timeout always gets a running
        // timer.
        if (dbus_timeout_get_enabled (&timeout))
            startTimer (juce::jmax (1, dbus_timeout_get_interval (&timeout)));
        else
            stopTimer();
    }

private:
    DBusTimeout& timeout;

    // Fires again every interval until libdbus disables the timeout (refresh) or removes it
    // (destruction).
    void timerCallback() override { dbus_timeout_handle (&timeout); }
};

DBUS_LOOP_T::DBUS_LOOP_T (DBusConnection& connection_to_use)
    : connection (connection_to_use)
{
    // `this` is the user data handed back to every static callback; no free function is given
    // because this object owns no data passed to libdbus.
    dbus_connection_set_watch_functions (&connection, add_watch, remove_watch, toggle_watch, this, nullptr);
    dbus_connection_set_timeout_functions (&connection, add_timeout, remove_timeout, toggle_timeout, this, nullptr);
    dbus_connection_set_dispatch_status_function (&connection, dispatch_status_changed, this, nullptr);

    // Messages may have arrived while the connection was set up.
    if (dbus_connection_get_dispatch_status (&connection) == DBUS_DISPATCH_DATA_REMAINS)
        post_dispatch();
}

DBUS_LOOP_T::~DBUS_LOOP_T()
{
    *alive = false;
    dbus_connection_set_dispatch_status_function (&connection, nullptr, nullptr, nullptr);
    dbus_connection_set_watch_functions (&connection, nullptr, nullptr, nullptr, nullptr, nullptr);
    dbus_connection_set_timeout_functions (&connection, nullptr, nullptr, nullptr, nullptr, nullptr);

    // Descriptors still registered would otherwise keep callbacks into a destroyed object.
    for (const auto& [fd, mask] : registered_masks)
        juce::LinuxEventLoop::unregisterFdCallback (fd);

    registered_masks.clear();
    timeouts.clear();
}

void DBUS_LOOP_T::dispatch_all()
{
    // The reference keeps the connection alive through dispatch even if a handler drops its own
    // reference.
    dbus_connection_ref (&connection);

    // Also checks `alive` because a handler may destroy this loop mid-dispatch.
    while (*alive && dbus_connection_dispatch (&connection) == DBUS_DISPATCH_DATA_REMAINS)
    {
    }

    dbus_connection_unref (&connection);
}

// The event loop keeps one callback per descriptor: it asks for the union of what the enabled
// watches of that descriptor wait for, and is registered again when that changes.
void DBUS_LOOP_T::watch_fd (int fd)
{
    short mask = 0;

    for (auto* watch : watches_by_fd[fd])
    {
        if (! dbus_watch_get_enabled (watch))
            continue;

        const auto flags = dbus_watch_get_flags (watch);

        if ((flags & DBUS_WATCH_READABLE) != 0)
            mask = (short) (mask | POLLIN);

        if ((flags & DBUS_WATCH_WRITABLE) != 0)
            mask = (short) (mask | POLLOUT);
    }

    const auto registered = registered_masks.find (fd);

    if (registered != registered_masks.end())
    {
        // Same mask: the existing registration stands, avoiding a needless re-registration.
        if (registered->second == mask)
            return;

        // The event loop holds one callback per descriptor, so a new mask means unregistering and
        // registering again.
        juce::LinuxEventLoop::unregisterFdCallback (fd);
        registered_masks.erase (registered);
    }

    // No enabled watch wants anything: the descriptor stays unregistered until one does.
    if (mask == 0)
        return;

    registered_masks[fd] = mask;
    juce::LinuxEventLoop::registerFdCallback (
        fd,
        [this, token = alive] (int ready_fd) {
            if (*token)
                on_fd_ready (ready_fd);
        },
        mask);
}

void DBUS_LOOP_T::on_fd_ready (int fd)
{
    const auto registered = registered_masks.find (fd);

    if (registered == registered_masks.end())
        return;

    // The callback does not say which events occurred, so a zero-timeout poll with the registered
    // mask finds out; no readiness means nothing to do.
    pollfd ready { fd, registered->second, 0 };

    if (poll (&ready, 1, 0) <= 0)
        return;

    unsigned int flags = 0;

    if ((ready.revents & POLLIN) != 0)
        flags |= DBUS_WATCH_READABLE;

    if ((ready.revents & POLLOUT) != 0)
        flags |= DBUS_WATCH_WRITABLE;

    if ((ready.revents & POLLERR) != 0)
        flags |= DBUS_WATCH_ERROR;

    if ((ready.revents & POLLHUP) != 0)
        flags |= DBUS_WATCH_HANGUP;

    // Handling a watch may add or remove watches: work on a copy, checking each is still there.
    const auto token = alive;
    const auto watches = watches_by_fd[fd];

    for (auto* watch : watches)
    {
        if (! *token)
            return;

        const auto& current = watches_by_fd[fd];

        if (std::find (current.begin(), current.end(), watch) == current.end() || ! dbus_watch_get_enabled (watch))
            continue;

        // Errors and hang-ups reach every enabled watch, whatever it asked for. For example,
        // POLLIN|POLLHUP gives a write-only watch just DBUS_WATCH_HANGUP.
        const auto wanted = dbus_watch_get_flags (watch) | DBUS_WATCH_ERROR | DBUS_WATCH_HANGUP;

        if ((flags & wanted) != 0)
            dbus_watch_handle (watch, flags & wanted);
    }

    // Handling a readable watch may have read whole messages, so they are dispatched now.
    if (*token)
        dispatch_all();
}

void DBUS_LOOP_T::post_dispatch()
{
    // Many status changes before the posted call runs lead to a single dispatch.
    if (dispatch_posted)
        return;

    dispatch_posted = true;
    juce::MessageManager::callAsync ([this, token = alive] {
        if (! *token)
            return;

        // Cleared before dispatching, so a status change during this dispatch posts another.
        dispatch_posted = false;
        dispatch_all();
    });
}

dbus_bool_t DBUS_LOOP_T::add_watch (DBusWatch* watch, void* data)
{
    auto& loop = *static_cast<DBUS_LOOP_T*> (data);
    const auto fd = dbus_watch_get_unix_fd (watch);
    // A descriptor may carry several watches, for example one for reading and one for writing.
    loop.watches_by_fd[fd].push_back (watch);
    loop.watch_fd (fd);
    return TRUE;
}

void DBUS_LOOP_T::remove_watch (DBusWatch* watch, void* data)
{
    auto& loop = *static_cast<DBUS_LOOP_T*> (data);
    const auto fd = dbus_watch_get_unix_fd (watch);
    auto& list = loop.watches_by_fd[fd];
    list.erase (std::remove (list.begin(), list.end(), watch), list.end());
    loop.watch_fd (fd);

    // watch_fd has already unregistered the descriptor, since an empty list yields mask 0.
    if (list.empty())
        loop.watches_by_fd.erase (fd);
}

void DBUS_LOOP_T::toggle_watch (DBusWatch* watch, void* data)
{
    static_cast<DBUS_LOOP_T*> (data)->watch_fd (dbus_watch_get_unix_fd (watch));
}

dbus_bool_t DBUS_LOOP_T::add_timeout (DBusTimeout* timeout, void* data)
{
    // The new timer starts at once if libdbus has the timeout enabled.
    static_cast<DBUS_LOOP_T*> (data)->timeouts[timeout] = std::make_unique<TIMEOUT_T> (*timeout);
    return TRUE;
}

void DBUS_LOOP_T::remove_timeout (DBusTimeout* timeout, void* data)
{
    // Destroying the TIMEOUT_T stops its timer.
    static_cast<DBUS_LOOP_T*> (data)->timeouts.erase (timeout);
}

void DBUS_LOOP_T::toggle_timeout (DBusTimeout* timeout, void* data)
{
    auto& loop = *static_cast<DBUS_LOOP_T*> (data);

    if (const auto found = loop.timeouts.find (timeout); found != loop.timeouts.end())
        found->second->refresh();
}

void DBUS_LOOP_T::dispatch_status_changed (DBusConnection*, DBusDispatchStatus status, void* data)
{
    // Called from inside libdbus, which must not be re-entered here: dispatch a moment later.
    if (status == DBUS_DISPATCH_DATA_REMAINS)
        static_cast<DBUS_LOOP_T*> (data)->post_dispatch();
}
} // namespace sonvella
