// Windows: the folder lies in the user's own profile, whose access rules keep what is made in it
// private; files are named by path, and a replacement goes through a hidden temporary file beside
// the target.
#include "base/files/private_folder.h"

#include <algorithm>

namespace sonvella
{
// Keeps only the folder's path, so each call names its file by path again.
struct PRIVATE_FOLDER_T::OPEN_T
{
    juce::File folder;
};

PRIVATE_FOLDER_T::PRIVATE_FOLDER_T (const juce::File& folder, bool create)
{
    if (folder.getFullPathName().isEmpty())
        return;

    // Whether this succeeded is judged only by the isDirectory test below; a failed create leaves
    // the object closed with no reason.
    if (create && ! folder.exists())
        folder.createDirectory();

    // A missing folder leaves `open` null and refused_because empty, so read and read_end give
    // READ_FILE_ABSENT and replace and append give false.
    if (folder.isDirectory())
        open = std::make_unique<OPEN_T> (OPEN_T { folder });
    else if (folder.exists())
        refused_because = "is not a folder";
}

PRIVATE_FOLDER_T::~PRIVATE_FOLDER_T() = default;

bool PRIVATE_FOLDER_T::is_open() const
{
    return open != nullptr;
}

juce::String PRIVATE_FOLDER_T::problem() const
{
    return refused_because;
}

READ_FILE_E PRIVATE_FOLDER_T::read (const juce::String& name, size_t max_bytes, juce::MemoryBlock& bytes) const
{
    bytes.reset();

    // An empty reason means the folder did not exist, not that it was refused.
    if (open == nullptr)
        return refused_because.isEmpty() ? READ_FILE_ABSENT : READ_FILE_REFUSED;

    return read_regular_file (open->folder.getChildFile (name), max_bytes, bytes);
}

READ_FILE_E PRIVATE_FOLDER_T::read_end (const juce::String& name, size_t max_bytes, juce::MemoryBlock& bytes) const
{
    bytes.reset();

    if (open == nullptr)
        return refused_because.isEmpty() ? READ_FILE_ABSENT : READ_FILE_REFUSED;

    const auto file = open->folder.getChildFile (name);

    // Checked before opening the stream so that a missing file reads as absent rather than
    // refused.
    if (! file.exists())
        return READ_FILE_ABSENT;

    juce::FileInputStream in (file);

    if (! file.existsAsFile() || ! in.openedOk())
        return READ_FILE_REFUSED;

    // For a length of 1000 and max_bytes 300 the read starts at 700 and takes the last 300; for a
    // length of 100 the start is max(0, -200), so the whole file is read.
    in.setPosition (std::max ((juce::int64) 0, in.getTotalLength() - (juce::int64) max_bytes));
    in.readIntoMemoryBlock (bytes, (juce::pointer_sized_int) max_bytes);
    return READ_FILE_OK;
}

bool PRIVATE_FOLDER_T::replace (const juce::String& name, const juce::MemoryBlock& bytes) const
{
    if (open == nullptr)
        return false;

    // If replaceWithData fails, the && skips the overwrite and the target keeps its old content.
    juce::TemporaryFile temporary (open->folder.getChildFile (name), juce::TemporaryFile::useHiddenFile);
    return temporary.getFile().replaceWithData (bytes.getData(), bytes.getSize())
        && temporary.overwriteTargetFileWithTemporary();
}

bool PRIVATE_FOLDER_T::append (const juce::String& name, const juce::MemoryBlock& bytes) const
{
    if (open == nullptr)
        return false;

    // The stream writes at the end of an existing file and creates a missing one.
    juce::FileOutputStream out (open->folder.getChildFile (name), 256);

    if (! out.openedOk())
        return false;

    const auto written = out.write (bytes.getData(), bytes.getSize());
    out.flush();
    // Counts as success only when the write returned true and the stream reports no error after
    // the flush.
    return written && out.getStatus().wasOk();
}
} // namespace sonvella
