#include "base/files/private_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sonvella
{
namespace
{
bool write_all (int fd, const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    size_t left = bytes.getSize();

    while (left > 0)
    {
        const auto written = ::write (fd, data, left);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return false;

        data += written;
        left -= (size_t) written;
    }

    return true;
}
} // namespace

// mkostemp creates the new file with mode 0600 from the start, so the text is never readable by
// anyone else, not even for a moment.
bool replace_private_file (const juce::File& target, const juce::MemoryBlock& bytes)
{
    const auto pattern = target.getSiblingFile ("." + target.getFileName() + ".XXXXXX").getFullPathName();
    std::vector<char> temporary_path (pattern.toRawUTF8(), pattern.toRawUTF8() + pattern.getNumBytesAsUTF8() + 1);

    const int fd = ::mkostemp (temporary_path.data(), O_CLOEXEC);

    if (fd < 0)
        return false;

    const auto written = write_all (fd, bytes) && ::fsync (fd) == 0;
    const auto closed = ::close (fd) == 0;

    if (! written || ! closed
        || ::rename (temporary_path.data(), target.getFullPathName().toRawUTF8()) != 0)
    {
        ::unlink (temporary_path.data());
        return false;
    }

    // Makes the rename itself durable; a failure here leaves a complete file all the same.
    const int folder = ::open (target.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

    if (folder >= 0)
    {
        ::fsync (folder);
        ::close (folder);
    }

    return true;
}

bool create_private_folder (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;

    if (folder.getFullPathName().isEmpty() || ! folder.getParentDirectory().createDirectory().wasOk())
        return false;

    return ::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0 || folder.isDirectory();
}

bool make_file_private (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return false;

    // O_NONBLOCK: a FIFO planted in the file's place must not hold the program up.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0600);

    if (fd < 0)
        return false;

    struct stat status
    {
    };
    const auto made_private = ::fstat (fd, &status) == 0 && S_ISREG (status.st_mode) && ::fchmod (fd, 0600) == 0;
    ::close (fd);
    return made_private;
}
} // namespace sonvella
