#include "backend/auth/session_file_notice.h"

#include "base/log/file_log.h"

#include <juce_events/juce_events.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sonvella
{
namespace
{
// In the file's own folder: a file written and closed, renamed into or out of it, made, deleted, or
// its permissions changed. Only events that name the file count.
constexpr uint32_t FILE_EVENTS = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ATTRIB;
// In a folder above it, while the file's folder does not exist: something made or renamed into it,
// which may be the next folder on the way down.
constexpr uint32_t FOLDER_ABOVE_EVENTS = IN_CREATE | IN_MOVED_TO;
// The watched folder itself deleted or renamed: the watch looks for its folder again.
constexpr uint32_t SELF_EVENTS = IN_DELETE_SELF | IN_MOVE_SELF;
} // namespace

// One inotify descriptor with one watch, on the file's folder or, while that does not exist, on the
// nearest folder above it that does; the framework's message loop polls the descriptor with the
// X connection's, so reading it is the only work, and only when the kernel has something to say.
struct SESSION_FILE_NOTICE_T::WATCH_T
{
    WATCH_T (const juce::File& file_to_watch, std::function<void()> on_change)
        : folder (file_to_watch.getParentDirectory()),
          file_name (file_to_watch.getFileName()),
          changed (std::move (on_change)),
          descriptor (::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
    {
        if (descriptor < 0)
        {
            log_line ("[auth] the stored session cannot be followed: no change notice (" + juce::String (std::strerror (errno)) + ")");
            return;
        }

        arm();
        juce::LinuxEventLoop::registerFdCallback (descriptor, [this] (int) { read_events(); });
    }

    ~WATCH_T()
    {
        if (descriptor < 0)
            return;

        juce::LinuxEventLoop::unregisterFdCallback (descriptor);
        ::close (descriptor);
    }

    // Watches the file's folder, or the nearest existing folder above it. A folder made between the
    // look and the watch is found by looking once more; true when what is watched changed.
    bool arm()
    {
        const auto before = watched;

        for (;;)
        {
            auto target = folder;

            while (! target.isDirectory() && target.getParentDirectory() != target)
                target = target.getParentDirectory();

            if (watch >= 0 && target == watched)
                break;

            forget();
            const auto mask = (target == folder ? FILE_EVENTS : FOLDER_ABOVE_EVENTS) | SELF_EVENTS | IN_ONLYDIR;
            watch = ::inotify_add_watch (descriptor, target.getFullPathName().toRawUTF8(), mask);

            if (watch < 0)
            {
                log_line ("[auth] the stored session cannot be followed: " + target.getFullPathName() + " cannot be watched ("
                          + juce::String (std::strerror (errno)) + ")");
                break;
            }

            watched = target;
        }

        return watched != before;
    }

    void forget()
    {
        if (watch >= 0)
            ::inotify_rm_watch (descriptor, watch);

        watch = -1;
        watched = juce::File();
    }

    // Reads every event waiting (the descriptor must be drained, or the loop's poll would report it
    // again at once) and tells of a change once for all of them.
    void read_events()
    {
        alignas (inotify_event) char buffer[4096];
        auto file_changed = false;
        auto look_down = false;
        auto start_over = false;

        for (;;)
        {
            const auto got = ::read (descriptor, buffer, sizeof (buffer));

            if (got <= 0)
                break;

            for (auto offset = (ssize_t) 0; offset < got;)
            {
                inotify_event event;
                std::memcpy (&event, buffer + offset, sizeof (event));
                const auto* name = buffer + offset + sizeof (event);
                offset += (ssize_t) (sizeof (event) + event.len);

                // Events were lost, or the watched folder was deleted or renamed (a folder renamed
                // into its place is another folder): anything may have happened.
                if ((event.mask & IN_Q_OVERFLOW) != 0 || (event.wd == watch && (event.mask & (SELF_EVENTS | IN_IGNORED)) != 0))
                    start_over = true;
                // A watch given up earlier may still have events queued.
                else if (event.wd != watch)
                    continue;
                else if (watched != folder)
                    look_down = true;
                else if (event.len > 0 && file_name == juce::String::fromUTF8 (name))
                    file_changed = true;
            }
        }

        if (start_over)
        {
            forget();
            arm();
            file_changed = true;
        }
        // Something made in a folder above: the watch moves down when it was the way to the file.
        else if (look_down && arm())
        {
            file_changed = true;
        }

        if (file_changed)
            changed();
    }

    const juce::File folder;
    const juce::String file_name;
    const std::function<void()> changed;
    const int descriptor;
    int watch = -1;
    juce::File watched;
};

SESSION_FILE_NOTICE_T::SESSION_FILE_NOTICE_T (const juce::File& file, std::function<void()> changed)
    : watch (std::make_unique<WATCH_T> (file, std::move (changed)))
{
}

SESSION_FILE_NOTICE_T::~SESSION_FILE_NOTICE_T() = default;
} // namespace sonvella
