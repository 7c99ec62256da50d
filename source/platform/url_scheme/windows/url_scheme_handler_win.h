// The Windows URL-scheme handler: "sonvella://" registered under HKEY_CURRENT_USER\Software\Classes,
// and the start-up link taken from the process's command line. Built on Windows only.
#pragma once

#include "platform/url_scheme/url_scheme_interface.h"

namespace sonvella
{
class URL_SCHEME_HANDLER_WIN_T final : public URL_SCHEME_INTERFACE_T
{
public:
    void start (std::function<void (const juce::String&)> on_url) override;

    // Writes the scheme's registry values for this executable (see write_url_scheme_registry);
    // false without writing anything when the executable's path cannot be had whole.
    bool register_url_scheme();

private:
    // The process's command line as Windows keeps it; empty when there is none.
    static juce::String process_command_line();
};
} // namespace sonvella
