// The operating system's notice of a change to one file: tells, on the message thread, whenever the
// file may have changed (written, replaced by a rename, deleted) or its folder appeared, moved or
// went. Nothing runs in between: the process sleeps until the file system reports something. Used
// by the session watch (session_watch.h) for the stored session.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace sonvella
{
class SESSION_FILE_NOTICE_T
{
public:
    // Watches `file` (its folder need not exist yet) and calls `changed` on the message thread after
    // each change; `changed` reads the file and compares, as one notice may stand for several changes
    // or for none that matters.
    SESSION_FILE_NOTICE_T (const juce::File& file, std::function<void()> changed);
    ~SESSION_FILE_NOTICE_T();

private:
    // The platform's own watch (linux/session_file_notice.cpp, windows/session_file_notice.cpp).
    struct WATCH_T;
    std::unique_ptr<WATCH_T> watch;

    JUCE_DECLARE_NON_COPYABLE (SESSION_FILE_NOTICE_T)
};
} // namespace sonvella
