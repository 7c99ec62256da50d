// Where the user's own files go: the home folder as the environment (or, without HOME, the
// account's entry in the password database) names it, the application-data directory inside it,
// and on Linux the XDG base folders. When there is no sound home folder the program places no
// files of its own rather than guess one (the root folder, the working folder).
#pragma once

#include <juce_core/juce_core.h>

namespace sonvella
{
// The user's home folder. On Linux: $HOME, or the account's home in the password database when
// HOME is unset, as the framework and the desktop's libraries take it; a File with no path when
// that value is empty, relative, not UTF-8 text, or has a "." or ".." component or doubled
// slashes, which the framework would read as another folder (home_folder_problem says which).
juce::File user_home_folder();

// Why user_home_folder has no path ("HOME is empty", "HOME is not UTF-8 text", ...); empty when
// there is a home folder.
juce::String home_folder_problem();

// The folder of the user's settings: on Linux XDG_CONFIG_HOME, else ~/.config (as
// xdg_base_folder takes them), on Windows the roaming application data folder; a File with no
// path when there is no home folder to put it in.
juce::File user_app_data_directory();

// Where earlier versions kept what is now in user_app_data_directory, when that is another folder:
// on Linux JUCE's userApplicationDataDirectory, which ignores XDG_CONFIG_HOME. A File with no
// path when it is the same folder, on Windows, and without a home folder.
juce::File earlier_app_data_directory();

// Linux, the stand-alone program's first step, before the framework or the desktop's libraries
// read HOME: a HOME they would read as another folder (empty, relative, with "." or ".."
// components or doubled slashes) is taken out of the environment, so that they fall back to the
// account's entry in the password database, and user_home_folder goes on saying why there is no
// home folder of the program's own. A plug-in never calls it: a host's environment is the host's,
// and the rules above are applied where a path is looked up, inside the program.
void take_unsound_home_out_of_environment();

// Linux: the folder an XDG base-directory variable names (XDG_DATA_HOME, XDG_CONFIG_HOME), or
// `fallback` under the home folder when the variable is unset, empty or relative, or when it is
// not UTF-8 text or has a "." or ".." component or doubled slashes (these last said once in the
// log); a File with no path when the variable is unusable and there is no home folder.
juce::File xdg_base_folder (const char* variable, const char* fallback);
} // namespace sonvella
