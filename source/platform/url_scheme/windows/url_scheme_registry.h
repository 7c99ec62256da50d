// The registry values that make "sonvella://" open this program on Windows, written below
// HKEY_CURRENT_USER\Software\Classes\sonvella. Plain Win32 with no JUCE, so it can be built and run on
// its own (the tests run it under Wine).
#pragma once

#include <string>

namespace sonvella
{
// Writes the scheme's description, its empty "URL Protocol" marker and the open command
// "\"<module_path>\" \"%1\"". Every value is attempted whatever happened to the ones before; true only
// when all three were written. Nothing is read or deleted.
bool write_url_scheme_registry (const std::wstring& module_path);
} // namespace sonvella
