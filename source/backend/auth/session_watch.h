// One watch per process over the stored session, which other processes of the program (the
// stand-alone program, hosts with the plug-in) store and delete too: while anyone listens, the
// file system's notice of a change to the session file (session_file_notice.h) brings the
// process-wide session up to date with it, and the watch tells its listeners of every change of the
// process-wide session that it finds then, whether another process stored it or this one. Between
// changes it costs nothing: no timer, no reads. Without a home folder there is no file to follow.
// Held through juce::SharedResourcePointer<SESSION_WATCH_T>, so the process has one, made with its
// first holder and gone with its last. Message thread.
#pragma once

#include "backend/auth/auth_session.h"
#include "backend/auth/session_file_notice.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace sonvella
{
class SESSION_WATCH_T
{
public:
    struct LISTENER_T
    {
        virtual ~LISTENER_T() = default;
        // The process-wide session (auth_session()) is not what it was when last told.
        virtual void session_changed() = 0;
    };

    SESSION_WATCH_T();

    void add_listener (LISTENER_T& listener);
    void remove_listener (LISTENER_T& listener);

private:
    // Brings the process-wide session up to date with its file and tells the listeners when it
    // is not what they last heard: an open, a read of a few hundred bytes and a close, and a parse
    // only when the file changed.
    void look();

    // The process-wide session as the listeners last heard of it.
    AUTH_SESSION_T announced;
    juce::ListenerList<LISTENER_T> listeners;
    // Declared last: gone first, so no notice comes while the rest is being taken apart.
    std::unique_ptr<SESSION_FILE_NOTICE_T> notice;

    JUCE_DECLARE_NON_COPYABLE (SESSION_WATCH_T)
};
} // namespace sonvella
