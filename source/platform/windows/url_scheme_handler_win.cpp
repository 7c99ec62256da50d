/*
 * Registers the scheme, logging but not stopping on failure, then hands on the start-up link.
 */
#include "platform/windows/url_scheme_handler_win.h"

#include "base/file_log.h"
#include "platform/startup_url.h"

namespace sonvella
{
void URL_SCHEME_HANDLER_WIN_T::start (std::function<void (const juce::String&)> on_url)
{
    if (! register_url_scheme())
        log_line ("[url_scheme] failed to register sonvella:// in HKCU");

    // Runs even when registration failed.
    deliver_startup_url (process_command_line(), on_url);
}
} // namespace sonvella
