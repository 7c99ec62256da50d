#include "support/window_focus.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstring>

namespace sonvella::test
{
namespace
{
template <typename FUNCTION_T>
FUNCTION_T x11_function (const char* name)
{
    // The library JUCE has loaded; dlopen hands back the same instance.
    static auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    FUNCTION_T function = nullptr;

    if (x11 != nullptr)
        if (auto* symbol = dlsym (x11, name))
            std::memcpy (&function, &symbol, sizeof (symbol));

    return function;
}
} // namespace

bool give_window_focus (void* native_handle)
{
    using OPEN_DISPLAY_T = Display* (*) (const char*);
    using SET_INPUT_FOCUS_T = int (*) (Display*, Window, int, Time);
    using SYNC_T = int (*) (Display*, Bool);

    static const auto open_display = x11_function<OPEN_DISPLAY_T> ("XOpenDisplay");
    static const auto set_input_focus = x11_function<SET_INPUT_FOCUS_T> ("XSetInputFocus");
    static const auto sync = x11_function<SYNC_T> ("XSync");

    if (open_display == nullptr || set_input_focus == nullptr || sync == nullptr || native_handle == nullptr)
        return false;

    // A connection of the test's own; the input focus belongs to the server, not to a client.
    static auto* display = open_display (nullptr);

    if (display == nullptr)
        return false;

    set_input_focus (display, (Window) reinterpret_cast<std::uintptr_t> (native_handle), RevertToParent, CurrentTime);
    sync (display, False);
    return true;
}
} // namespace sonvella::test
