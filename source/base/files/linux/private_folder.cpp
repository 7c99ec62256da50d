#include "base/files/private_folder.h"

#include "base/files/linux/private_descriptors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonvella
{
namespace
{
juce::String system_error (int error)
{
    return juce::String::fromUTF8 (std::strerror (error));
}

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

// The model is the one the base-directory rules and the secure shell's strict modes follow: the
// folder itself must be a directory of the user's that nobody else may write. Files are opened
// relative to the descriptor checked here, so the folder's parent need not be the user's alone.
int open_private_folder (const juce::File& folder, bool create, juce::String& problem)
{
    problem.clear();
    const auto& path = folder.getFullPathName();

    if (path.isEmpty())
        return -1;

    // A folder that cannot be made is missing, no more: what was to go in it fails on its own.
    if (create && ! folder.exists())
    {
        folder.getParentDirectory().createDirectory();
        ::mkdir (path.toRawUTF8(), 0700);
    }

    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);

    if (fd < 0)
    {
        const auto error = errno;
        struct stat entry
        {
        };

        // Nothing there (a parent that is a file included) is a folder that does not exist.
        if (::lstat (path.toRawUTF8(), &entry) != 0)
            return -1;

        if (S_ISLNK (entry.st_mode))
            problem = "is a symbolic link";
        else if (! S_ISDIR (entry.st_mode))
            problem = "is not a folder";
        else
            problem = "cannot be opened (" + system_error (error) + ")";

        return -1;
    }

    struct stat status
    {
    };

    if (::fstat (fd, &status) != 0)
        problem = "cannot be opened (" + system_error (errno) + ")";
    else if (status.st_uid != ::geteuid())
        problem = "is owned by another user";
    else if ((status.st_mode & 077) != 0 && ::fchmod (fd, 0700) != 0)
        problem = "is open to other users and cannot be made private (" + system_error (errno) + ")";

    if (problem.isNotEmpty())
    {
        ::close (fd);
        return -1;
    }

    return fd;
}

int open_private_file (int folder, const juce::String& name, int flags, struct stat& status)
{
    const int fd = ::openat (folder, name.toRawUTF8(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);

    if (fd < 0)
        return -1;

    if (::fstat (fd, &status) == 0 && S_ISREG (status.st_mode) && status.st_uid == ::geteuid())
        return fd;

    ::close (fd);
    errno = EPERM;
    return -1;
}

struct PRIVATE_FOLDER_T::OPEN_T
{
    int fd = -1;
};

PRIVATE_FOLDER_T::PRIVATE_FOLDER_T (const juce::File& folder, bool create)
{
    const int fd = open_private_folder (folder, create, refused_because);

    if (fd >= 0)
    {
        open = std::make_unique<OPEN_T>();
        open->fd = fd;
    }
}

PRIVATE_FOLDER_T::~PRIVATE_FOLDER_T()
{
    if (open != nullptr)
        ::close (open->fd);
}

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

    if (open == nullptr)
        return refused_because.isEmpty() ? READ_FILE_ABSENT : READ_FILE_REFUSED;

    struct stat status
    {
    };
    const int fd = open_private_file (open->fd, name, O_RDONLY, status);

    if (fd < 0)
        return errno == ENOENT ? READ_FILE_ABSENT : READ_FILE_REFUSED;

    const auto outcome = read_open_file (fd, max_bytes, bytes);
    ::close (fd);
    return outcome;
}

READ_FILE_E PRIVATE_FOLDER_T::read_end (const juce::String& name, size_t max_bytes, juce::MemoryBlock& bytes) const
{
    bytes.reset();

    if (open == nullptr)
        return refused_because.isEmpty() ? READ_FILE_ABSENT : READ_FILE_REFUSED;

    struct stat status
    {
    };
    const int fd = open_private_file (open->fd, name, O_RDONLY, status);

    if (fd < 0)
        return errno == ENOENT ? READ_FILE_ABSENT : READ_FILE_REFUSED;

    auto outcome = READ_FILE_OK;
    const auto offset = std::max ((off_t) 0, status.st_size - (off_t) max_bytes);
    juce::MemoryBlock end (max_bytes);
    size_t total = 0;

    while (total < max_bytes)
    {
        const auto count = ::pread (fd, static_cast<char*> (end.getData()) + total, max_bytes - total, offset + (off_t) total);

        if (count < 0 && errno == EINTR)
            continue;

        if (count < 0)
            outcome = READ_FILE_REFUSED;

        if (count <= 0)
            break;

        total += (size_t) count;
    }

    if (outcome == READ_FILE_OK)
    {
        end.setSize (total);
        bytes = std::move (end);
    }

    ::close (fd);
    return outcome;
}

bool PRIVATE_FOLDER_T::replace (const juce::String& name, const juce::MemoryBlock& bytes) const
{
    if (open == nullptr)
        return false;

    // A new name each try: a file left by a process that died is never written into, and the
    // new file is private from the start, so the text is never readable by anyone else.
    juce::String temporary;
    int fd = -1;

    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        // Without random bytes the try's number serves: a name taken is tried again.
        juce::uint32 random = (juce::uint32) attempt;
        (void) ::getrandom (&random, sizeof (random), 0);
        temporary = "." + name + "." + juce::String::toHexString ((int) random).paddedLeft ('0', 8);
        fd = ::openat (open->fd, temporary.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);

        if (fd < 0 && errno != EEXIST)
            return false;
    }

    if (fd < 0)
        return false;

    const auto written = write_all (fd, bytes) && ::fsync (fd) == 0;
    const auto closed = ::close (fd) == 0;

    if (! written || ! closed || ::renameat (open->fd, temporary.toRawUTF8(), open->fd, name.toRawUTF8()) != 0)
    {
        ::unlinkat (open->fd, temporary.toRawUTF8(), 0);
        return false;
    }

    // Makes the rename itself durable; a failure here leaves a complete file all the same.
    ::fsync (open->fd);
    return true;
}

bool PRIVATE_FOLDER_T::append (const juce::String& name, const juce::MemoryBlock& bytes) const
{
    if (open == nullptr)
        return false;

    struct stat status
    {
    };
    const int fd = open_private_file (open->fd, name, O_WRONLY | O_CREAT | O_APPEND, status);

    if (fd < 0)
        return false;

    const auto appended = ((status.st_mode & 077) == 0 || ::fchmod (fd, 0600) == 0) && write_all (fd, bytes);
    ::close (fd);
    return appended;
}
} // namespace sonvella
