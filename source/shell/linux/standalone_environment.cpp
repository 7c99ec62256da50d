// The stand-alone program's environment, settled as its executable starts, before anything of the
// framework runs. This file is compiled into the stand-alone executable alone (cmake/plugin.cmake):
// the library a host loads as a plug-in does nothing as it loads.
#include "base/files/home_folder.h"

#include <juce_core/juce_core.h>

namespace
{
// What JUCE does for an application as it loads, which the plug-ins leave to their host: as many
// open files as the system allows the program, unlimited where it may, else 8192 or the nearest
// limit below that the system takes.
void raise_open_file_limit()
{
    if (juce::Process::setMaxNumberOfFileHandles (0))
        return;

    for (int limit = 8192; limit > 256; limit -= 1024)
        if (juce::Process::setMaxNumberOfFileHandles (limit))
            return;
}

[[maybe_unused]] const bool environment_settled = [] {
    sonvella::take_unsound_home_out_of_environment();
    raise_open_file_limit();
    return true;
}();
} // namespace
