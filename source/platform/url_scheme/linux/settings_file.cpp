#include "platform/url_scheme/linux/settings_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonvella
{
namespace
{
bool write_all (int fd, std::string_view bytes)
{
    while (! bytes.empty())
    {
        const auto written = ::write (fd, bytes.data(), bytes.size());

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return false;

        bytes.remove_prefix ((size_t) written);
    }

    return true;
}

// A new, empty file beside `target` that nobody else has opened; -1 when none could be made.
// Opened with `mode`, which the umask narrows as for any new file.
int create_sibling (const juce::File& target, mode_t mode, juce::File& made)
{
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        made = target.getSiblingFile ("." + target.getFileName() + "."
                                      + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        const int fd = ::open (made.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);

        if (fd >= 0 || errno != EEXIST)
            return fd;
    }

    return -1;
}
} // namespace

bool replace_settings_file (const juce::File& target, std::string_view bytes)
{
    const auto& path = target.getFullPathName();

    if (path.isEmpty() || ! target.getParentDirectory().createDirectory().wasOk())
        return false;

    struct stat old
    {
    };
    const auto existed = ::stat (path.toRawUTF8(), &old) == 0;

    if (existed && ! S_ISREG (old.st_mode))
        return false;

    // An existing file's bits are set exactly once the new file is made (the umask does not
    // apply to fchmod); until then only its owner may open it.
    juce::File temporary;
    const int fd = create_sibling (target, existed ? 0600 : 0666, temporary);

    if (fd < 0)
        return false;

    const auto written = (! existed || ::fchmod (fd, old.st_mode & 07777) == 0) && write_all (fd, bytes) && ::fsync (fd) == 0;
    const auto closed = ::close (fd) == 0;

    if (! written || ! closed || ::rename (temporary.getFullPathName().toRawUTF8(), path.toRawUTF8()) != 0)
    {
        ::unlink (temporary.getFullPathName().toRawUTF8());
        return false;
    }

    // Makes the rename itself durable; a failure here leaves a complete file all the same.
    const int folder = ::open (target.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (folder >= 0)
    {
        ::fsync (folder);
        ::close (folder);
    }

    return true;
}
} // namespace sonvella
