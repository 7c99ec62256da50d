/*
 * Reads and replaces single files through a PRIVATE_FOLDER_T opened on the file's parent without
 * creating it, so that folder's checks apply on each call. A path that is empty gives false or
 * READ_FILE_ABSENT.
 */
#include "base/files/private_file.h"

#include "base/files/private_folder.h"

namespace sonvella
{
bool replace_private_file (const juce::File& target, const juce::MemoryBlock& bytes)
{
    if (target.getFullPathName().isEmpty())
        return false;

    return PRIVATE_FOLDER_T (target.getParentDirectory(), false).replace (target.getFileName(), bytes);
}

READ_FILE_E read_private_file (const juce::File& file, size_t max_bytes, juce::MemoryBlock& bytes)
{
    bytes.reset();

    if (file.getFullPathName().isEmpty())
        return READ_FILE_ABSENT;

    return PRIVATE_FOLDER_T (file.getParentDirectory(), false).read (file.getFileName(), max_bytes, bytes);
}
} // namespace sonvella
