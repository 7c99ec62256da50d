/*
 * Reads a regular file of bounded size from a path or an open descriptor, without blocking on a
 * FIFO. read_regular_file opens the path and hands the descriptor to read_open_file, then closes
 * it. read_open_file uses fstat to check that it is a regular file within the limit, then reads to
 * end of file or one byte past the limit. `bytes` is cleared first and filled only on
 * READ_FILE_OK.
 */
#include "base/files/regular_file.h"

#include "base/files/linux/private_descriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonvella
{
READ_FILE_E read_open_file (int fd, size_t max_bytes, juce::MemoryBlock& bytes)
{
    bytes.reset();

    struct stat status
    {
    };

    if (::fstat (fd, &status) != 0 || ! S_ISREG (status.st_mode) || (size_t) status.st_size > max_bytes)
        return READ_FILE_REFUSED;

    // One byte more than the limit tells a file that grew since fstat.
    juce::MemoryBlock read_bytes (max_bytes + 1);
    size_t total = 0;

    // With max_bytes 10 and a file grown to 15 bytes, reads stop at total 11, which the check
    // below refuses.
    while (total <= max_bytes)
    {
        const auto count = ::read (fd, static_cast<char*> (read_bytes.getData()) + total, max_bytes + 1 - total);

        // An interrupted read is retried, not taken as an error.
        if (count < 0 && errno == EINTR)
            continue;

        if (count < 0)
            return READ_FILE_REFUSED;

        if (count == 0)
            break;

        total += (size_t) count;
    }

    if (total > max_bytes)
        return READ_FILE_REFUSED;

    // Trims the buffer to what was read; an empty file gives an empty block and READ_FILE_OK.
    read_bytes.setSize (total);
    bytes = std::move (read_bytes);
    return READ_FILE_OK;
}

READ_FILE_E read_regular_file (const juce::File& file, size_t max_bytes, juce::MemoryBlock& bytes)
{
    bytes.reset();

    if (file.getFullPathName().isEmpty())
        return READ_FILE_ABSENT;

    // O_NONBLOCK makes opening a FIFO return at once; fstat then tells what was opened.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return errno == ENOENT ? READ_FILE_ABSENT : READ_FILE_REFUSED;

    const auto outcome = read_open_file (fd, max_bytes, bytes);
    ::close (fd);
    return outcome;
}
} // namespace sonvella
