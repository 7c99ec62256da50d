#include "base/files/home_folder.h"

#include <cstdlib>

namespace sonvella
{
namespace
{
// Libraries of the program, and programs they start (JUCE asks gsettings about the desktop, which
// keeps a cache under ~/.cache), read a relative or empty HOME against the working folder or "/".
// Such a HOME is taken out of the environment before anything runs: they then fall back to the
// user's entry in the password database, a real home, while the program itself places no file.
[[maybe_unused]] const bool unusable_home_removed = []
{
    const auto* home = std::getenv ("HOME");

    if (home == nullptr || home[0] == '/')
        return false;

    ::unsetenv ("HOME");
    return true;
}();
} // namespace

// JUCE's own look-up would take the password database's entry for an unset HOME, "/" for an empty
// one and the working folder for a relative one; none of them is where this user's files belong.
juce::File user_home_folder()
{
    const auto* home = std::getenv ("HOME");

    if (home == nullptr || home[0] != '/')
        return {};

    return juce::File (juce::String::fromUTF8 (home));
}

juce::File user_app_data_directory()
{
    if (user_home_folder().getFullPathName().isEmpty())
        return {};

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}
} // namespace sonvella
