/*
 * Creates the URL scheme handler for the platform being built; on Linux it is given the process's
 * command line and the running executable's file.
 */
#include "platform/url_scheme_interface.h"

#if JUCE_WINDOWS
 #include "platform/url_scheme_handler_win.h"
#elif JUCE_LINUX
 #include "platform/url_scheme_handler_linux.h"
#endif

namespace sonvella
{
std::unique_ptr<URL_SCHEME_INTERFACE_T> create_url_scheme_handler()
{
   #if JUCE_WINDOWS
    return std::make_unique<URL_SCHEME_HANDLER_WIN_T>();
   #elif JUCE_LINUX
    return std::make_unique<URL_SCHEME_HANDLER_LINUX_T> (read_process_command_line(),
                                                         juce::File::getSpecialLocation (juce::File::currentExecutableFile));
   #else
    // Other platforms get a null pointer instead of a handler.
    return nullptr;
   #endif
}
} // namespace sonvella
