// Reading a body from outside without reading all of it: at most one byte more than a limit,
// which is enough to know the body is longer than the limit; and telling a body that arrived
// whole from one whose connection ended early.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace sonvella
{
// What `stream` gives until it ends, fails or has given `limit` + 1 bytes. A result larger than
// `limit` means the body is too long.
juce::MemoryBlock read_up_to_one_past (juce::InputStream& stream, size_t limit);

// True when `body_size` bytes, all that `stream` gave before it ended, are less than the reply
// promised: the transfer failed, or the connection closed before the body reached its
// Content-Length. What arrived then may look whole (a complete JSON object) and is not.
bool ended_short (juce::WebInputStream& stream, size_t body_size);
} // namespace sonvella
