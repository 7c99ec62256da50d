// One of the user's private folders (mode 0700 where the system has modes), held open while the
// object lives: every file in it is opened inside the folder that was checked, never through a
// symbolic link in the file's place, and only a regular file of the user's own is read or
// written. Whatever is put at the folder's path later is never reached.
//
//     const PRIVATE_FOLDER_T folder (app_data.getChildFile ("Sonvella"), true);
//     if (folder.is_open()) folder.append ("notes", bytes);
#pragma once

#include "base/files/regular_file.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace sonvella
{
class PRIVATE_FOLDER_T
{
public:
    // Opens `folder`; with `create`, a missing folder is made first (mode 0700, its missing parents
    // as usual). A folder of the user's that other users may enter is made 0700; a symbolic link,
    // something that is not a folder and a folder of another user are refused.
    PRIVATE_FOLDER_T (const juce::File& folder, bool create);
    ~PRIVATE_FOLDER_T();

    PRIVATE_FOLDER_T (const PRIVATE_FOLDER_T&) = delete;
    PRIVATE_FOLDER_T& operator= (const PRIVATE_FOLDER_T&) = delete;

    bool is_open() const;

    // Why the folder was refused, as the end of a sentence that begins with its path ("is a
    // symbolic link", "is owned by another user"); empty when it is open, and when it does not
    // exist (it was not to be made, or could not be).
    juce::String problem() const;

    // Reads the file `name` as read_regular_file does; a symbolic link or a file of another user
    // in its place is refused too. READ_FILE_ABSENT when the folder does not exist.
    READ_FILE_E read (const juce::String& name, size_t max_bytes, juce::MemoryBlock& bytes) const;

    // The last `max_bytes` bytes of the file `name` (all of it when it is shorter), on the same
    // terms as read.
    READ_FILE_E read_end (const juce::String& name, size_t max_bytes, juce::MemoryBlock& bytes) const;

    // Writes `bytes` to a new file beside `name` (private from the start) and renames it over
    // `name`, so readers see either the old file or the whole new one. Whatever had the name, a
    // link included, is replaced and never written through. False when the file could not be
    // written; `name` is then left as it was.
    bool replace (const juce::String& name, const juce::MemoryBlock& bytes) const;

    // Appends `bytes` to the file `name` in one write, creating it (mode 0600) when it is missing
    // and taking away every other user's access to it. False when it was refused or not written
    // whole.
    bool append (const juce::String& name, const juce::MemoryBlock& bytes) const;

private:
    struct OPEN_T;
    std::unique_ptr<OPEN_T> open;
    juce::String refused_because;
};
} // namespace sonvella
