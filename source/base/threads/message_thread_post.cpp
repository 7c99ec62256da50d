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

// Exists from the first opening until JUCE's GUI shuts down: JUCE deletes it then with its other
// shut-down objects, before its message manager, on whichever thread ends the GUI (a host's own,
// for a plug-in). An opening asked for on another thread makes it at once, not yet open; should the
// GUI shut down before the message thread took the opening up (a plug-in removed right after it
// was made, the opening's message dropped with the message manager's queue), the shut-down
// deletes it all the same, with the work it held, and the next opening starts anew.
struct POSTING_T;
POSTING_T* posting = nullptr; // under post_lock

struct POSTING_T : public juce::DeletedAtShutdown
{
    // Posted while the opening waits for the message thread, in order; empty once open.
    std::vector<std::function<void()>> held;
    bool asked = false;
    bool open = false;

    ~POSTING_T() override
    {
        const juce::ScopedLock hold (post_lock());
        posting = nullptr;
    }
};

// On the message thread, under post_lock.
void open (POSTING_T& opening)
{
    if (opening.open)
        return;

    opening.open = true;

    for (auto& work : opening.held)
        juce::MessageManager::callAsync (std::move (work));

    opening.held.clear();
}
} // namespace

void open_message_thread_posting()
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    const juce::ScopedLock hold (post_lock());

    if (posting == nullptr)
        posting = new POSTING_T();

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        open (*posting);
        return;
    }

    // A plug-in made on a host's own thread: the opening is made on the message thread, at its
    // next turn, and what is posted until then is held.
    if (posting->open || posting->asked)
        return;

    posting->asked = true;

    // A message thread that takes no more messages never opens it: nothing is held for it then.
    if (! juce::MessageManager::callAsync ([] {
            const juce::ScopedLock hold_posting (post_lock());

            if (posting != nullptr)
                open (*posting);
        }))
        delete posting;
}

bool post_to_message_thread (std::function<void()> work)
{
    const juce::ScopedLock hold (post_lock());

    if (posting == nullptr)
        return false;

    if (posting->open)
        return juce::MessageManager::callAsync (std::move (work));

    posting->held.push_back (std::move (work));
    return true;
}
} // namespace sonvella
