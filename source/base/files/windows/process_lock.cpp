#include "base/files/process_lock.h"

namespace sonvella
{
// A named mutex of the system (JUCE's InterProcessLock), named after the lock file's path, which lies
// in the user's own profile.
struct PROCESS_LOCK_T::HELD_T
{
    explicit HELD_T (const juce::String& name)
        : lock (name)
    {
    }

    juce::InterProcessLock lock;
};

PROCESS_LOCK_T::PROCESS_LOCK_T (const juce::File& lock_file, int timeout_ms)
{
    if (lock_file.getFullPathName().isEmpty())
        return;

    auto candidate = std::make_unique<HELD_T> ("sonvella_" + juce::String::toHexString (lock_file.getFullPathName().toLowerCase().hashCode64()));

    if (candidate->lock.enter (timeout_ms))
        held = std::move (candidate);
}

PROCESS_LOCK_T::~PROCESS_LOCK_T()
{
    if (held != nullptr)
        held->lock.exit();
}

bool PROCESS_LOCK_T::is_held() const
{
    return held != nullptr;
}
} // namespace sonvella
