// Replacing one of the user's desktop settings files (mimeapps.list, the URL handler's desktop
// entry) whole, as the desktop's own tools leave it: its mode kept, so a list the user made
// private stays private.
#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

namespace sonvella
{
// Writes `bytes` to a new file beside `target` and renames it over `target`, so readers see either
// the old file or the whole new one; makes `target`'s folder when it is missing. An existing
// target keeps its permission bits; a new one gets the usual ones for new files (0666 less the
// umask). False when `target` is there but is not a regular file, or could not be replaced; it is
// then left as it was.
bool replace_settings_file (const juce::File& target, std::string_view bytes);
} // namespace sonvella
