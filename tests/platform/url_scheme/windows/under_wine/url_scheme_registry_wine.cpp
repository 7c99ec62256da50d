// Runs the URL-scheme registry writer for real and reads every value back from the registry it
// wrote to. A plain Windows console program: the tests build it with MinGW and run it under Wine.
// Exit code 0 when every check held; each failed check prints one line.
#include "platform/url_scheme/windows/url_scheme_registry.h"

#include "platform/windows/win32_api.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
int failures = 0;

void expect (bool condition, const char* what, const std::wstring& detail = {})
{
    if (condition)
        return;

    ++failures;
    std::printf ("FAILED: %s %ls\n", what, detail.c_str());
}

struct STORED_VALUE_T
{
    bool found = false;
    DWORD type = REG_NONE;
    DWORD size_in_bytes = 0;
    std::wstring text;
};

STORED_VALUE_T read_value (const wchar_t* path, const wchar_t* name)
{
    STORED_VALUE_T value;
    HKEY key = nullptr;

    if (RegOpenKeyExW (HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return value;

    DWORD size = 0;

    if (RegQueryValueExW (key, name, nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS)
    {
        std::vector<BYTE> data (size + sizeof (wchar_t), 0);

        if (RegQueryValueExW (key, name, nullptr, &value.type, data.data(), &size) == ERROR_SUCCESS)
        {
            value.found = true;
            value.size_in_bytes = size;
            value.text.assign (reinterpret_cast<const wchar_t*> (data.data()), size / sizeof (wchar_t));
        }
    }

    RegCloseKey (key);
    return value;
}

// The string as stored: its text followed by the terminating null the data size counts.
std::wstring stored (const std::wstring& text)
{
    return text + L'\0';
}

void check_registration (const std::wstring& module_path)
{
    expect (sonvella::write_url_scheme_registry (module_path), "write_url_scheme_registry returned false for", module_path);

    const auto described = read_value (L"Software\\Classes\\sonvella", nullptr);
    expect (described.found && described.type == REG_SZ, "description is a REG_SZ");
    expect (described.size_in_bytes == 44, "description is 44 bytes");
    expect (described.text == stored (L"URL:Sonvella Protocol"), "description text", described.text);

    const auto marker = read_value (L"Software\\Classes\\sonvella", L"URL Protocol");
    expect (marker.found && marker.type == REG_SZ, "URL Protocol marker is a REG_SZ");
    expect (marker.size_in_bytes == 2, "URL Protocol marker is 2 bytes");
    expect (marker.text == stored (L""), "URL Protocol marker is empty", marker.text);

    const auto expected_command = L"\"" + module_path + L"\" \"%1\"";
    const auto command = read_value (L"Software\\Classes\\sonvella\\shell\\open\\command", nullptr);
    expect (command.found && command.type == REG_SZ, "open command is a REG_SZ");
    expect (command.size_in_bytes == (expected_command.size() + 1) * sizeof (wchar_t), "open command size counts its null", module_path);
    expect (command.text == stored (expected_command), "open command text", command.text);
}
} // namespace

int main()
{
    // The longest path the program can register: 259 units and the null fill the 260-unit buffer.
    std::wstring long_path = L"C:\\";

    while (long_path.size() < 259 - 13)
        long_path += L"sonvella-dir\\";

    long_path.resize (259 - 13, L'x');
    long_path += L"\\Sonvella.exe";

    const std::wstring paths[] = {
        long_path,
        L"C:\\Program Files\\Son \"vella\" Apps\\Sonvella.exe",
        L"C:\\Sonvella.exe",
    };

    for (const auto& path : paths)
        check_registration (path);

    expect (long_path.size() == 259, "the long path fills the buffer but for its null");

    if (failures == 0)
        std::printf ("all registry checks passed\n");

    return failures == 0 ? 0 : 1;
}
