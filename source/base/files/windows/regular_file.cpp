#include "base/files/regular_file.h"

namespace sonvella
{
READ_FILE_E read_regular_file (const juce::File& file, size_t max_bytes, juce::MemoryBlock& bytes)
{
    bytes.reset();

    if (file.getFullPathName().isEmpty() || ! file.exists())
        return READ_FILE_ABSENT;

    if (! file.existsAsFile() || file.getSize() > (juce::int64) max_bytes)
        return READ_FILE_REFUSED;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return READ_FILE_REFUSED;

    // One byte more than the limit tells a file that grew since its size was read.
    const auto count = in.readIntoMemoryBlock (bytes, (juce::pointer_sized_int) max_bytes + 1);

    if (count > max_bytes)
    {
        bytes.reset();
        return READ_FILE_REFUSED;
    }

    return READ_FILE_OK;
}
} // namespace sonvella
