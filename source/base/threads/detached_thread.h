// Work that runs on a thread of its own which nobody joins: a request whose answer goes to the
// message thread, the browser opener waiting for its child. The new thread frees nothing that the
// starting thread may still be using, which juce::Thread::launch does not promise (its
// self-deleting thread can destroy its own lock while startThread is still releasing it), and
// the program can wait for such threads before it exits, so none of them still uses the
// framework's static objects while the process destroys them.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace sonvella
{
// Runs `work` on a new detached thread named `name` (at most 15 characters show). False when no
// thread could be started (the system is out of memory or threads): `work` never runs then.
bool start_detached_thread (const juce::String& name, std::function<void()> work);

// Waits up to timeout_ms for every thread start_detached_thread started to have finished its
// work (and released what the work held); the number still running then.
int wait_for_detached_threads (int timeout_ms);
} // namespace sonvella
