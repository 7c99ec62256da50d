// The Win32 calls of the Windows URL-scheme handler: the registry writes and the command line.
#include "platform/windows/url_scheme_handler_win.h"

#ifndef WIN32_LEAN_AND_MEAN
 #define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace sonvella
{
namespace
{
constexpr const wchar_t* SCHEME_KEY = L"Software\\Classes\\sonvella";
constexpr const wchar_t* COMMAND_KEY = L"Software\\Classes\\sonvella\\shell\\open\\command";

bool create_key (HKEY root, const wchar_t* path, HKEY& key)
{
    return RegCreateKeyExW (root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr) == ERROR_SUCCESS;
}

// Sets one REG_SZ value of the key at path, creating the key if needed. size_in_bytes counts the
// terminating null.
bool write_string_value (HKEY root, const wchar_t* path, const wchar_t* name, const wchar_t* text, DWORD size_in_bytes)
{
    HKEY key = nullptr;

    if (! create_key (root, path, key))
        return false;

    const auto result = RegSetValueExW (key, name, 0, REG_SZ, reinterpret_cast<const BYTE*> (text), size_in_bytes);
    RegCloseKey (key);
    return result == ERROR_SUCCESS;
}

bool write_default_string_value (HKEY root, const wchar_t* path, const std::wstring& text)
{
    const auto size_in_bytes = static_cast<DWORD> ((text.size() + 1) * sizeof (wchar_t));
    return write_string_value (root, path, nullptr, text.c_str(), size_in_bytes);
}
} // namespace

bool URL_SCHEME_HANDLER_WIN_T::register_url_scheme()
{
    wchar_t module_path[260] = {};

    if (GetModuleFileNameW (nullptr, module_path, 260) == 0)
        return false;

    const auto command = L"\"" + std::wstring (module_path) + L"\" \"%1\"";

    // Each value is attempted whatever happened to the ones before.
    const auto described = write_string_value (HKEY_CURRENT_USER, SCHEME_KEY, nullptr, L"URL:Sonvella Protocol", 44);
    const auto marked = write_string_value (HKEY_CURRENT_USER, SCHEME_KEY, L"URL Protocol", L"", 2);
    const auto command_written = write_default_string_value (HKEY_CURRENT_USER, COMMAND_KEY, command);

    return described && marked && command_written;
}

juce::String URL_SCHEME_HANDLER_WIN_T::process_command_line()
{
    const auto* command_line = GetCommandLineW();
    return command_line == nullptr ? juce::String() : juce::String (command_line);
}
} // namespace sonvella
