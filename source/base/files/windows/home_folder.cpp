#include "base/files/home_folder.h"

namespace sonvella
{
// Windows names the user's folders itself (the profile, the roaming application data); no
// variable of the environment is read.
juce::File user_home_folder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::String home_folder_problem()
{
    return user_home_folder().getFullPathName().isEmpty() ? "Windows names no profile folder" : "";
}

juce::File user_app_data_directory()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

// The application data folder has always been the one Windows names.
juce::File earlier_app_data_directory()
{
    return {};
}
} // namespace sonvella
