// Reading a small file of the program's own that may have been tampered with: only a regular file
// of bounded size is read, so a FIFO in its place cannot hold the program up and a huge file is
// never loaded.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace sonvella
{
enum READ_FILE_E : int
{
    // The file is there and was read whole.
    READ_FILE_OK = 0,
    // Nothing of that name exists.
    READ_FILE_ABSENT = 1,
    // Something is there but was not read: not a regular file, larger than the limit, or
    // unreadable; for a private file (base/files/private_file.h) also a link, a file of another
    // user, or a folder that is refused.
    READ_FILE_REFUSED = 2
};

// Reads `file` into `bytes` when it is a regular file of at most `max_bytes` bytes; `bytes` is
// empty otherwise. Never blocks on a special file.
READ_FILE_E read_regular_file (const juce::File& file, size_t max_bytes, juce::MemoryBlock& bytes);
} // namespace sonvella
