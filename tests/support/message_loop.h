// Runs JUCE's message loop inside a test until a condition holds, with a generous deadline.
// The build has no modal loops (so no MessageManager::runDispatchLoopUntil); this uses the same
// per-message step that the framework's own dispatch loops use.
#pragma once

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace juce::detail
{
// One step of the framework's message loop: dispatches a pending message, false when none was waiting.
bool dispatchNextMessageOnSystemQueue (bool return_if_no_pending_messages);
} // namespace juce::detail

namespace sonvella::test
{
template <typename CONDITION>
bool run_until (CONDITION condition, int deadline_ms = 10000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) deadline_ms;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

// Delivers every message posted so far: a marker posted now comes after them in the queue.
inline void drain_messages()
{
    auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    EXPECT_TRUE (run_until ([&delivered] { return *delivered; }));
}
} // namespace sonvella::test
