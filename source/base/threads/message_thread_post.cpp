#include "base/threads/message_thread_post.h"

#include <juce_events/juce_events.h>

#include <utility>
#include <vector>

namespace sonvella
{
namespace
{
// Never destroyed: a detached thread may post while static objects go.
juce::CriticalSection& post_lock()
{
    static auto* const lock = new juce::CriticalSection();
    return *lock;
}

// Exists while posting is open. JUCE deletes it while the GUI shuts down, before the message
// manager. It is made on the message thread, which is where JUCE deletes it.
struct POSTING_T;
POSTING_T* posting = nullptr; // under post_lock

// While an opening asked for on another thread waits for the message thread: the work posted
// meanwhile, in order. Never destroyed, like the lock.
std::vector<std::function<void()>>* held = nullptr; // under post_lock

struct POSTING_T : public juce::DeletedAtShutdown
{
    ~POSTING_T() override
    {
        const juce::ScopedLock hold (post_lock());
        posting = nullptr;
    }
};

void open_here()
{
    const juce::ScopedLock hold (post_lock());

    if (posting == nullptr)
        posting = new POSTING_T();

    if (held != nullptr)
    {
        for (auto& work : *held)
            juce::MessageManager::callAsync (std::move (work));

        delete std::exchange (held, nullptr);
    }
}
} // namespace

void open_message_thread_posting()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        open_here();
        return;
    }

    // A plug-in made on a host's own thread: the opening is made on the message thread, where the
    // shut-down later closes it, so the two can never cross.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    const juce::ScopedLock hold (post_lock());

    if (posting != nullptr || held != nullptr)
        return;

    held = new std::vector<std::function<void()>>();

    // A message thread that takes no more messages never opens it: nothing is held for it then.
    if (! juce::MessageManager::callAsync ([] { open_here(); }))
        delete std::exchange (held, nullptr);
}

bool post_to_message_thread (std::function<void()> work)
{
    const juce::ScopedLock hold (post_lock());

    if (posting != nullptr)
        return juce::MessageManager::callAsync (std::move (work));

    if (held == nullptr)
        return false;

    held->push_back (std::move (work));
    return true;
}
} // namespace sonvella
