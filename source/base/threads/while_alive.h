// Ties a reply handler (or a delayed step such as the next poll) to the object it acts on, so that
// a reply arriving after that object is gone is dropped instead of reaching a dead object.
// Requests are never cancelled, and the message thread never waits for one (quitting waits for
// them only a bounded time), so this is what makes a late reply harmless.
//
//     request_code (email, while_alive (context, [email] (APP_CONTEXT_T& alive, const AUTH_RESULT_T& result)
//     {
//         on_request_code_reply (alive, email, result);
//     }));
//
// The receiver must be weak-referenceable (JUCE_DECLARE_WEAK_REFERENCEABLE, or juce::Component).
// Call while_alive on the message thread, where receivers are destroyed; the returned callable
// checks the receiver on the message thread too (deliver_result and juce::Timer::callAfterDelay
// run it there), so the check and the destruction never race.
#pragma once

#include <juce_events/juce_events.h>

#include <utility>

namespace sonvella
{
// Returns a callable that, given arguments args..., runs handler (receiver, args...) while the
// receiver exists, and on_gone() instead once it has been destroyed.
template <typename RECEIVER_T, typename HANDLER_T, typename ON_GONE_T>
auto while_alive (RECEIVER_T& receiver, HANDLER_T handler, ON_GONE_T on_gone)
{
    JUCE_ASSERT_MESSAGE_THREAD

    return [weak = juce::WeakReference<RECEIVER_T> (&receiver),
            handler = std::move (handler),
            on_gone = std::move (on_gone)] (auto&&... args) {
        JUCE_ASSERT_MESSAGE_THREAD

        if (auto* alive = weak.get())
            handler (*alive, std::forward<decltype (args)> (args)...);
        else
            on_gone();
    };
}

// The same, doing nothing once the receiver has been destroyed.
template <typename RECEIVER_T, typename HANDLER_T>
auto while_alive (RECEIVER_T& receiver, HANDLER_T handler)
{
    return while_alive (receiver, std::move (handler), [] {});
}
} // namespace sonvella
