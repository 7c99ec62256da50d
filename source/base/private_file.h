// Writing a file that only its user may read (mode 0600 where the system has modes), replacing
// the old one atomically: readers see either the old file or the whole new one.
#pragma once

#include <juce_core/juce_core.h>

namespace sonvella
{
// Writes `bytes` to a new file beside `target` and renames it over `target`. False when the file
// could not be written; `target` is then left as it was.
bool replace_private_file (const juce::File& target, const juce::MemoryBlock& bytes);
} // namespace sonvella
