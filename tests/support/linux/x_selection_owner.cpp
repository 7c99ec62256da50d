/*
 * Claims the CLIPBOARD selection for a 1×1 window on its own X connection. When the server
 * confirms the claim, a background thread answers other clients' selection requests with `bytes`.
 * `display`, `window`, `bytes` and `stopping` are shared between that thread and the constructor
 * and destructor. The destructor raises `stopping`, joins the thread, and only then destroys the
 * window and closes the connection, so the thread never uses a closed display.
 */
#include "support/x_selection_owner.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <poll.h>

#include <cstring>

namespace sonvella::test
{
namespace
{
// Xlib as JUCE has loaded it; dlopen hands back the instance in use.
template <typename FUNCTION_T>
FUNCTION_T x_function (const char* name)
{
    FUNCTION_T function = nullptr;

    // Each of the fourteen lookups dlopens again; a missing library or name leaves nullptr, and
    // `complete` then fails.
    if (auto* handle = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL))
        if (auto* symbol = dlsym (handle, name))
            std::memcpy (&function, &symbol, sizeof (symbol));

    return function;
}

struct X_FUNCTIONS_T
{
    Display* (*open_display) (const char*) = x_function<decltype (open_display)> ("XOpenDisplay");
    int (*close_display) (Display*) = x_function<decltype (close_display)> ("XCloseDisplay");
    Window (*create_window) (Display*, Window, int, int, unsigned int, unsigned int, unsigned int, unsigned long, unsigned long) =
        x_function<decltype (create_window)> ("XCreateSimpleWindow");
    int (*destroy_window) (Display*, Window) = x_function<decltype (destroy_window)> ("XDestroyWindow");
    Atom (*intern_atom) (Display*, const char*, Bool) = x_function<decltype (intern_atom)> ("XInternAtom");
    int (*set_selection_owner) (Display*, Atom, Window, Time) = x_function<decltype (set_selection_owner)> ("XSetSelectionOwner");
    Window (*get_selection_owner) (Display*, Atom) = x_function<decltype (get_selection_owner)> ("XGetSelectionOwner");
    int (*change_property) (Display*, Window, Atom, Atom, int, int, const unsigned char*, int) =
        x_function<decltype (change_property)> ("XChangeProperty");
    Status (*send_event) (Display*, Window, Bool, long, XEvent*) = x_function<decltype (send_event)> ("XSendEvent");
    int (*pending) (Display*) = x_function<decltype (pending)> ("XPending");
    int (*next_event) (Display*, XEvent*) = x_function<decltype (next_event)> ("XNextEvent");
    int (*flush) (Display*) = x_function<decltype (flush)> ("XFlush");
    int (*sync) (Display*, Bool) = x_function<decltype (sync)> ("XSync");
    int (*connection_number) (Display*) = x_function<decltype (connection_number)> ("XConnectionNumber");

    // Any missing function leaves the object with no connection and no thread.
    bool complete() const noexcept
    {
        return open_display != nullptr && close_display != nullptr && create_window != nullptr && destroy_window != nullptr
            && intern_atom != nullptr && set_selection_owner != nullptr && get_selection_owner != nullptr
            && change_property != nullptr && send_event != nullptr && pending != nullptr && next_event != nullptr
            && flush != nullptr && sync != nullptr && connection_number != nullptr;
    }
};

const X_FUNCTIONS_T& x()
{
    static const X_FUNCTIONS_T functions;
    return functions;
}

Display* as_display (void* display)
{
    return static_cast<Display*> (display);
}
} // namespace

X_SELECTION_OWNER_T::X_SELECTION_OWNER_T (std::string bytes_to_hand_out)
    : bytes (std::move (bytes_to_hand_out))
{
    if (! x().complete())
        return;

    auto* opened = x().open_display (nullptr);

    if (opened == nullptr)
        return;

    display = opened;
    // The window is never mapped here: it only gives the selection an owner to name.
    window = x().create_window (opened, DefaultRootWindow (opened), 0, 0, 1, 1, 0, 0, 0);
    const auto clipboard = x().intern_atom (opened, "CLIPBOARD", False);
    x().set_selection_owner (opened, clipboard, window, CurrentTime);
    // Sync first so the ownership request has reached the server before it is asked who owns
    // CLIPBOARD.
    x().sync (opened, False);
    // When another owner is reported, no thread starts, so requests are never answered. The
    // connection and window are still freed by the destructor.
    owning = x().get_selection_owner (opened, clipboard) == window;

    if (owning)
        server = std::thread ([this] { serve(); });
}

X_SELECTION_OWNER_T::~X_SELECTION_OWNER_T()
{
    // The thread checks `stopping` at the top of every loop and waits at most 20 ms in poll, so
    // join returns soon after this.
    stopping = true;

    if (server.joinable())
        server.join();

    if (display != nullptr)
    {
        x().destroy_window (as_display (display), window);
        x().close_display (as_display (display));
    }
}

void X_SELECTION_OWNER_T::serve()
{
    auto* connection = as_display (display);
    const auto targets = x().intern_atom (connection, "TARGETS", False);
    const auto utf8_string = x().intern_atom (connection, "UTF8_STRING", False);
    // Polling the connection's socket lets the loop sleep until data arrives or 20 ms pass, rather
    // than spinning on XPending.
    pollfd readable { x().connection_number (connection), POLLIN, 0 };

    while (! stopping)
    {
        if (x().pending (connection) == 0)
        {
            poll (&readable, 1, 20);
            continue;
        }

        XEvent event {};
        x().next_event (connection, &event);

        // Another client took the clipboard, so this owner stops answering; the destructor still
        // joins the finished thread.
        if (event.type == SelectionClear)
            return;

        if (event.type != SelectionRequest)
            continue;

        const auto& request = event.xselectionrequest;
        XEvent reply {};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        // A reply with property None tells the requestor its target was refused; that is the
        // answer for every target not handled below.
        reply.xselection.property = None;

        if (request.target == targets)
        {
            // TARGETS is answered with a list of two atoms in format 32, the two text targets
            // served below.
            const Atom offered[] = { utf8_string, XA_STRING };
            x().change_property (connection, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                                 reinterpret_cast<const unsigned char*> (offered), 2);
            reply.xselection.property = request.property;
        }
        else if (request.target == utf8_string || request.target == XA_STRING)
        {
            // Both text targets receive the same bytes unchanged, in format 8 with the requested
            // target as the type. `reads` counts only these data replies, not TARGETS queries.
            x().change_property (connection, request.requestor, request.property, request.target, 8, PropModeReplace,
                                 reinterpret_cast<const unsigned char*> (bytes.data()), (int) bytes.size());
            reply.xselection.property = request.property;
            ++reads;
        }

        // With an empty event mask, XSendEvent delivers to the client that created the requestor
        // window. The flush sends the reply now instead of at the next request.
        x().send_event (connection, request.requestor, False, 0, &reply);
        x().flush (connection);
    }
}
} // namespace sonvella::test
