/*
 * Asks Windows to bring the window with this handle to the foreground and give it keyboard focus.
 */
#include "support/window_focus.h"

#include <windows.h>

namespace sonvella::test
{
bool give_window_focus (void* native_handle)
{
    auto* window = static_cast<HWND> (native_handle);

    if (window == nullptr)
        return false;

    SetForegroundWindow (window);
    SetFocus (window);
    return true;
}
} // namespace sonvella::test
