#include "base/files/process_lock.h"

#include "base/files/linux/private_descriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace sonvella
{
// flock belongs to the open file, so the lock ends when the descriptor is closed, also when the
// process dies holding it.
struct PROCESS_LOCK_T::HELD_T
{
    int fd = -1;
};

PROCESS_LOCK_T::PROCESS_LOCK_T (const juce::File& lock_file, int timeout_ms)
{
    if (lock_file.getFullPathName().isEmpty())
        return;

    // The lock file lies in a private folder: a link or another user's file in its place is not
    // opened, nor its mode changed.
    juce::String problem;
    const int folder = open_private_folder (lock_file.getParentDirectory(), false, problem);

    if (folder < 0)
        return;

    struct stat status
    {
    };
    const int fd = open_private_file (folder, lock_file.getFileName(), O_RDWR | O_CREAT, status);
    ::close (folder);

    if (fd < 0)
        return;

    const auto give_up_at = juce::Time::getMillisecondCounter() + (juce::uint32) timeout_ms;

    for (;;)
    {
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
        {
            held = std::make_unique<HELD_T>();
            held->fd = fd;
            return;
        }

        if ((errno != EWOULDBLOCK && errno != EINTR) || juce::Time::getMillisecondCounter() >= give_up_at)
            break;

        juce::Thread::sleep (5);
    }

    ::close (fd);
}

PROCESS_LOCK_T::~PROCESS_LOCK_T()
{
    if (held != nullptr)
        ::close (held->fd);
}

bool PROCESS_LOCK_T::is_held() const
{
    return held != nullptr;
}
} // namespace sonvella
