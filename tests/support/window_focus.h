// Gives a window on the tests' display the system's keyboard focus, as a window manager or the
// user does for the program's window. JUCE's own request carries the window's last user time,
// which a bare X server without a window manager may refuse.
#pragma once

namespace sonvella::test
{
// `native_handle` is the window's handle as juce::ComponentPeer::getNativeHandle gives it.
// True when the request was made.
bool give_window_focus (void* native_handle);
} // namespace sonvella::test
