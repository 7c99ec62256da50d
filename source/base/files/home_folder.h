// Where the user's own files go: the home folder as the environment names it, and the
// application-data directory inside it. When there is no sound home folder the program places no
// files of its own rather than guess one (the root folder, the working folder).
#pragma once

#include <juce_core/juce_core.h>

namespace sonvella
{
// The user's home folder: on Linux $HOME when it is an absolute path; a File with no path when
// HOME is unset, empty or relative.
juce::File user_home_folder();

// JUCE's userApplicationDataDirectory (on Linux ~/.config, on Windows the roaming application
// data folder), or a File with no path when there is no home folder to put it in.
juce::File user_app_data_directory();
} // namespace sonvella
