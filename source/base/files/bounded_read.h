// Reading a body from outside without reading all of it: at most one byte more than a limit,
// which is enough to know the body is longer than the limit.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace sonvella
{
// What `stream` gives until it ends, fails or has given `limit` + 1 bytes. A result larger than
// `limit` means the body is too long.
juce::MemoryBlock read_up_to_one_past (juce::InputStream& stream, size_t limit);
} // namespace sonvella
