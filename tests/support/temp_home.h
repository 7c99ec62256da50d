// Points HOME (and with it JUCE's user folders) at a fresh temporary folder for one test.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace sonvella::test
{
class TEMP_HOME_T
{
public:
    TEMP_HOME_T()
        : folder (juce::File::createTempFile ("sonvella_home"))
    {
        folder.createDirectory();
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("XDG_CONFIG_HOME");
        ::unsetenv ("XDG_DATA_HOME");
    }

    ~TEMP_HOME_T() { folder.deleteRecursively(); }

    juce::File config_folder() const { return folder.getChildFile (".config"); }

    const juce::File folder;
};
} // namespace sonvella::test
