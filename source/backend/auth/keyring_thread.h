// The one thread of the process that speaks to the desktop's keyring (keyring.h), so that neither
// the message thread nor the audio thread ever waits for it or for its unlock prompt. Jobs run one
// at a time in the order given; the thread ends when none is left and starts again with the next.
#pragma once

#include <functional>

namespace sonvella
{
// Queues `job` for the keyring thread. False when no thread could be started: `job` never runs.
bool run_on_keyring_thread (std::function<void()> job);
} // namespace sonvella
