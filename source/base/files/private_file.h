// Single files that only their user may read (mode 0600 where the system has modes), in one of the
// user's private folders (base/files/private_folder.h): read whole, or written atomically so
// readers see either the old file or the whole new one.
#pragma once

#include "base/files/regular_file.h"

#include <juce_core/juce_core.h>

#include <cstddef>

namespace sonvella
{
// Writes `bytes` to a new file beside `target` and renames it over `target`. False when the file
// could not be written, or its folder is missing or refused; `target` is then left as it was.
bool replace_private_file (const juce::File& target, const juce::MemoryBlock& bytes);

// Reads `file` as read_regular_file does, when it is a regular file of the user's own (not a link
// to one) in a folder that PRIVATE_FOLDER_T accepts; READ_FILE_REFUSED otherwise.
READ_FILE_E read_private_file (const juce::File& file, size_t max_bytes, juce::MemoryBlock& bytes);
} // namespace sonvella
