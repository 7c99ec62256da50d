/*
 * Writes the three registry values of the scheme under HKEY_CURRENT_USER; each write opens its own
 * key and closes it again, and every write's success is kept separately.
 */
#include "platform/url_scheme/windows/url_scheme_registry.h"

#include "platform/windows/win32_api.h"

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
    // The key is closed whether or not the value was set, before the result is judged.
    RegCloseKey (key);
    return result == ERROR_SUCCESS;
}

bool write_default_string_value (HKEY root, const wchar_t* path, const std::wstring& text)
{
    // Counts the terminating null: a 10-character text gives (10 + 1) * 2 = 22 bytes.
    const auto size_in_bytes = static_cast<DWORD> ((text.size() + 1) * sizeof (wchar_t));
    return write_string_value (root, path, nullptr, text.c_str(), size_in_bytes);
}
} // namespace

bool write_url_scheme_registry (const std::wstring& module_path)
{
    // A module path C:\a b\s.exe gives "C:\a b\s.exe" "%1": the quotes keep a path with spaces as
    // one argument, and a quote before the link makes find_startup_url end it at the closing
    // quote.
    const auto command = L"\"" + module_path + L"\" \"%1\"";

    // 44 bytes are the 21 characters of the description plus the terminating null, two bytes each.
    const auto described = write_string_value (HKEY_CURRENT_USER, SCHEME_KEY, nullptr, L"URL:Sonvella Protocol", 44);
    // An empty text is its terminating null alone, two bytes.
    const auto marked = write_string_value (HKEY_CURRENT_USER, SCHEME_KEY, L"URL Protocol", L"", 2);
    const auto command_written = write_default_string_value (HKEY_CURRENT_USER, COMMAND_KEY, command);

    // All three writes have already run, so a failed one never skips the others.
    return described && marked && command_written;
}
} // namespace sonvella
