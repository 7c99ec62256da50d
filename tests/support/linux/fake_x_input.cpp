/*
 * Looks up Xlib and XTest functions at run time and opens a display connection of its own, keeping
 * it in `display` only when all six functions were found and the server reports the XTest
 * extension. Every input call then does nothing while `display` is null; otherwise it fakes one
 * event and syncs.
 */
#include "support/fake_x_input.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstring>

namespace sonvella::test
{
namespace
{
// Xlib as JUCE has loaded it, and XTest beside it; dlopen hands back the instances in use.
template <typename FUNCTION_T>
FUNCTION_T x_function (const char* library, const char* name)
{
    FUNCTION_T function = nullptr;

    // A library or symbol that cannot be found leaves nullptr. Copying the pointer's bytes avoids
    // casting an object pointer straight to a function pointer.
    if (auto* handle = dlopen (library, RTLD_LAZY | RTLD_LOCAL))
        if (auto* symbol = dlsym (handle, name))
            std::memcpy (&function, &symbol, sizeof (symbol));

    return function;
}

struct X_FUNCTIONS_T
{
    Display* (*open_display) (const char*) = x_function<decltype (open_display)> ("libX11.so.6", "XOpenDisplay");
    int (*close_display) (Display*) = x_function<decltype (close_display)> ("libX11.so.6", "XCloseDisplay");
    int (*sync) (Display*, Bool) = x_function<decltype (sync)> ("libX11.so.6", "XSync");
    Bool (*query_extension) (Display*, int*, int*, int*, int*) = x_function<decltype (query_extension)> ("libXtst.so.6", "XTestQueryExtension");
    int (*fake_motion) (Display*, int, int, int, unsigned long) = x_function<decltype (fake_motion)> ("libXtst.so.6", "XTestFakeMotionEvent");
    int (*fake_button) (Display*, unsigned int, Bool, unsigned long) = x_function<decltype (fake_button)> ("libXtst.so.6", "XTestFakeButtonEvent");

    // The constructor checks this before calling any function, so a missing XTest library leaves
    // the object closed rather than calling through nullptr.
    bool complete() const noexcept
    {
        return open_display != nullptr && close_display != nullptr && sync != nullptr && query_extension != nullptr
            && fake_motion != nullptr && fake_button != nullptr;
    }
};

const X_FUNCTIONS_T& x()
{
    // A function-local static, so the six lookups happen once, on the first call.
    static const X_FUNCTIONS_T functions;
    return functions;
}

Display* as_display (void* display)
{
    return static_cast<Display*> (display);
}
} // namespace

FAKE_X_INPUT_T::FAKE_X_INPUT_T()
{
    if (! x().complete())
        return;

    auto* opened = x().open_display (nullptr);

    if (opened == nullptr)
        return;

    int event_base = 0, error_base = 0, major = 0, minor = 0;

    // Closing here leaves `display` null, so `is_open` is false and the input calls stay no-ops.
    if (! x().query_extension (opened, &event_base, &error_base, &major, &minor))
    {
        x().close_display (opened);
        return;
    }

    display = opened;
}

FAKE_X_INPUT_T::~FAKE_X_INPUT_T()
{
    if (display != nullptr)
        x().close_display (as_display (display));
}

void FAKE_X_INPUT_T::move_pointer (int x_position, int y_position)
{
    if (display == nullptr)
        return;

    // Screen -1 is XTest's current screen, and CurrentTime sends the event without delay. XSync
    // waits until the server has handled the request.
    x().fake_motion (as_display (display), -1, x_position, y_position, CurrentTime);
    x().sync (as_display (display), False);
}

void FAKE_X_INPUT_T::press_button()
{
    if (display == nullptr)
        return;

    // Button 1 is the left button. True presses it and False releases it.
    x().fake_button (as_display (display), 1, True, CurrentTime);
    x().sync (as_display (display), False);
}

void FAKE_X_INPUT_T::release_button()
{
    if (display == nullptr)
        return;

    x().fake_button (as_display (display), 1, False, CurrentTime);
    x().sync (as_display (display), False);
}
} // namespace sonvella::test
