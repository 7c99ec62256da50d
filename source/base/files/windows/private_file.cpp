// Windows: the replacement through a hidden temporary file beside the target; the folder's
// access rules (the user's own profile) keep the file private.
#include "base/files/private_file.h"

namespace sonvella
{
bool replace_private_file (const juce::File& target, const juce::MemoryBlock& bytes)
{
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    return temporary.getFile().replaceWithData (bytes.getData(), bytes.getSize())
        && temporary.overwriteTargetFileWithTemporary();
}

// The user's profile folders are the user's own: a folder or a file made in them is private already.
bool create_private_folder (const juce::File& folder)
{
    return folder.getFullPathName().isNotEmpty() && folder.createDirectory().wasOk();
}

bool make_file_private (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && file.create().wasOk();
}
} // namespace sonvella
