// Handing work to the message thread from any thread, also while the program shuts down. JUCE's
// callAsync writes to the message queue without a lock against the queue being destroyed, so a
// request or an update check ending just as the program quits could write to a closed queue.
// Here every post, the opening and the closing share one lock: posting is opened on the message
// thread once JUCE's GUI runs and closes when JUCE deletes its shut-down objects, which it does
// before its message manager.
#pragma once

#include <functional>

namespace sonvella
{
// Opens posting, once JUCE's GUI has started and before any thread may post (every application
// context as it is made, the test program). On the message thread it opens at once; called on
// another thread (a host that makes its plug-ins there) it asks the message thread to open it at
// its next turn and holds what is posted until then. Calling it again changes nothing until JUCE's
// GUI shuts down, which closes posting, or drops an opening not yet taken up with what it held (a
// plug-in removed as soon as it was made): the next call after that opens anew.
void open_message_thread_posting();

// Posts `work` to run on the message thread; false, and `work` never runs, while posting is not
// open (before the opening, or once JUCE's GUI is shutting down). Work posted while an opening
// asked for on another thread is on its way is held and posted by the opening.
bool post_to_message_thread (std::function<void()> work);
} // namespace sonvella
