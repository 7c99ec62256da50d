// An advisory lock shared by this user's processes of the program, held while the object lives:
// for a file that several processes read, change and write back (each of them would otherwise
// undo the others' changes).
//
//     const PROCESS_LOCK_T hold (folder.getChildFile ("states.lock"), MESSAGE_THREAD_LOCK_WAIT_MS);
//     if (hold.is_held()) { read, change, write }
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace sonvella
{
// The longest the message thread waits for such a lock. A guarded file is small and held for one
// read and one write, so a lock held longer belongs to a process that is stuck or hostile: the
// caller leaves the file alone (and says so) rather than freeze the window.
inline constexpr int MESSAGE_THREAD_LOCK_WAIT_MS = 250;

class PROCESS_LOCK_T
{
public:
    // Waits up to timeout_ms for the lock that `lock_file` stands for (a file beside what it
    // guards in a private folder; on Linux it is created, private, and kept). A link or another
    // user's file in its place, or a folder PRIVATE_FOLDER_T refuses, gives no lock.
    PROCESS_LOCK_T (const juce::File& lock_file, int timeout_ms);
    ~PROCESS_LOCK_T();

    PROCESS_LOCK_T (const PROCESS_LOCK_T&) = delete;
    PROCESS_LOCK_T& operator= (const PROCESS_LOCK_T&) = delete;

    // False when the lock could not be had in time (or its file not made or refused): the caller
    // must then leave the guarded file alone.
    bool is_held() const;

private:
    struct HELD_T;
    std::unique_ptr<HELD_T> held;
};
} // namespace sonvella
