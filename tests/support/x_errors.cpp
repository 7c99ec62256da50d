/*
 * Installs, once per process, an X error handler that drops every error, calling XSetErrorHandler
 * through the libX11 already loaded.
 */
#include "support/x_errors.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstring>

namespace sonvella::test
{
namespace
{
int ignore_error (Display*, XErrorEvent*)
{
    return 0;
}

using SET_ERROR_HANDLER_T = XErrorHandler (*) (XErrorHandler);
} // namespace

void ignore_x_errors()
{
    // The initialiser runs only once; a failed lookup stays false, so later calls never retry.
    static const bool installed = [] {
        // The library JUCE has loaded; dlopen hands back the same instance.
        auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

        if (x11 == nullptr)
            return false;

        auto* symbol = dlsym (x11, "XSetErrorHandler");

        if (symbol == nullptr)
            return false;

        SET_ERROR_HANDLER_T set_error_handler = nullptr;
        // Copies the object pointer dlsym returns into a function pointer, avoiding a direct cast.
        std::memcpy (&set_error_handler, &symbol, sizeof (symbol));
        set_error_handler (ignore_error);
        return true;
    }();

    (void) installed;
}
} // namespace sonvella::test
