#include "base/threads/message_thread_post.h"

#include <juce_events/juce_events.h>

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

struct POSTING_T : public juce::DeletedAtShutdown
{
    ~POSTING_T() override
    {
        const juce::ScopedLock hold (post_lock());
        posting = nullptr;
    }
};
} // namespace

void open_message_thread_posting()
{
    JUCE_ASSERT_MESSAGE_THREAD

    const juce::ScopedLock hold (post_lock());

    if (posting == nullptr)
        posting = new POSTING_T();
}

bool post_to_message_thread (std::function<void()> work)
{
    const juce::ScopedLock hold (post_lock());
    return posting != nullptr && juce::MessageManager::callAsync (std::move (work));
}
} // namespace sonvella
