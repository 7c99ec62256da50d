// An advisory lock shared by this user's processes of the program, held while the object lives:
// for a file that several processes read, change and write back (each of them would otherwise
// undo the others' changes).
//
//     const PROCESS_LOCK_T hold (folder.getChildFile ("states.lock"), 2000);
//     if (hold.is_held()) { read, change, write }
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace sonvella
{
class PROCESS_LOCK_T
{
public:
    // Waits up to timeout_ms for the lock that `lock_file` stands for (a file beside what it
    // guards; on Linux it is created, private, and kept).
    PROCESS_LOCK_T (const juce::File& lock_file, int timeout_ms);
    ~PROCESS_LOCK_T();

    PROCESS_LOCK_T (const PROCESS_LOCK_T&) = delete;
    PROCESS_LOCK_T& operator= (const PROCESS_LOCK_T&) = delete;

    // False when the lock could not be had in time (or its file not made): the caller must then
    // leave the guarded file alone.
    bool is_held() const;

private:
    struct HELD_T;
    std::unique_ptr<HELD_T> held;
};
} // namespace sonvella
