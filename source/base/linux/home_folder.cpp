#include "base/home_folder.h"

#include <cstdlib>

namespace sonvella
{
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
