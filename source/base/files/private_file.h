// Files and folders that only their user may read (mode 0600 and 0700 where the system has
// modes): writing such a file atomically, so readers see either the old file or the whole new
// one, and making a folder or a file private.
#pragma once

#include <juce_core/juce_core.h>

namespace sonvella
{
// Writes `bytes` to a new file beside `target` and renames it over `target`. False when the file
// could not be written; `target` is then left as it was.
bool replace_private_file (const juce::File& target, const juce::MemoryBlock& bytes);

// Creates `folder` (and any missing parents) when it does not exist; the folder itself is created
// with mode 0700. False when it is not a folder afterwards.
bool create_private_folder (const juce::File& folder);

// Creates `file` empty when it does not exist, and takes away every other user's access to it
// either way (mode 0600). False when that could not be done.
bool make_file_private (const juce::File& file);
} // namespace sonvella
