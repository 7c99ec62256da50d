#include "platform/url_scheme/windows/url_scheme_handler_win.h"

#include "base/log/file_log.h"
#include "platform/url_scheme/startup_url.h"
#include "platform/url_scheme/windows/url_scheme_registry.h"
#include "platform/windows/win32_api.h"

namespace sonvella
{
void URL_SCHEME_HANDLER_WIN_T::start (std::function<void (const juce::String&)> on_url)
{
    if (! register_url_scheme())
        log_line ("[url_scheme] failed to register sonvella:// in HKCU");

    deliver_startup_url (process_command_line(), on_url);
}

bool URL_SCHEME_HANDLER_WIN_T::register_url_scheme()
{
    constexpr DWORD path_units = 260;
    wchar_t module_path[path_units] = {};
    const auto length = GetModuleFileNameW (nullptr, module_path, path_units);

    // A path that fills the whole buffer has been cut short: registering it would name a program
    // that does not exist, so it counts as a failure like no path at all.
    if (length == 0 || length >= path_units)
        return false;

    return write_url_scheme_registry (std::wstring (module_path, length));
}

juce::String URL_SCHEME_HANDLER_WIN_T::process_command_line()
{
    const auto* command_line = GetCommandLineW();
    return command_line == nullptr ? juce::String() : juce::String (command_line);
}
} // namespace sonvella
