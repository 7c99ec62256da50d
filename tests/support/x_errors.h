// Lets tests put real windows on the X display the way the stand-alone program does.
#pragma once

namespace sonvella::test
{
// JUCE installs an X error handler that ignores errors only in a JUCE application; a test
// process is not one, so Xlib's default handler would end the process at the first error (on a
// bare X server without a window manager, JUCE's window set-up asks for atoms that do not exist
// yet). This installs the same ignoring handler once for the process.
void ignore_x_errors();
} // namespace sonvella::test
