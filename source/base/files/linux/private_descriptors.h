// The user's private folders and the files in them as descriptors, on Linux: a folder is opened
// without following a link in its place and checked to be the user's alone, and each file is
// opened relative to it, again without following a link, and checked to be a regular file of the
// user's before anything is read, written or changed.
#pragma once

#include "base/files/regular_file.h"

#include <juce_core/juce_core.h>

#include <cstddef>

#include <sys/stat.h>

namespace sonvella
{
// The folder `folder` opened for the files in it. A folder of this user's that other users may
// enter is made 0700. -1 with `problem` saying why when it is refused (a symbolic link, not a
// folder, another user's, or it cannot be opened or made private); -1 with `problem` empty when it
// does not exist. `create` makes a missing folder first (0700, with its missing parents); one that
// cannot be made does not exist.
int open_private_folder (const juce::File& folder, bool create, juce::String& problem);

// The file `name` in the open folder `folder`, opened with `flags` and O_NOFOLLOW, O_NONBLOCK (a
// FIFO cannot hold the program up) and O_CLOEXEC; O_CREAT makes it 0600. -1 when it cannot be
// opened (errno ENOENT when there is nothing of that name) or is not a regular file of this
// user's (errno EPERM). `status` receives what fstat said of the file opened.
int open_private_file (int folder, const juce::String& name, int flags, struct stat& status);

// Reads the open file `fd`, from where it stands, as read_regular_file reads a file.
READ_FILE_E read_open_file (int fd, size_t max_bytes, juce::MemoryBlock& bytes);
} // namespace sonvella
