// One watch per process over the stored session, which other processes of the program (the
// stand-alone program, hosts with the plug-in) store and delete too: while anyone listens, it
// brings the process-wide session up to date with its file four times a second and tells its
// listeners of every change of the process-wide session, whether the file changed or this process
// stored a sign-in itself. Held through juce::SharedResourcePointer<SESSION_WATCH_T>, so the
// process has one, made with its first holder and gone with its last. Message thread.
#pragma once

#include "backend/auth/auth_session.h"

#include <juce_events/juce_events.h>

namespace sonvella
{
class SESSION_WATCH_T : private juce::Timer
{
public:
    // How often the file is looked at: within a second of another process storing a session,
    // every listener has heard of it.
    static constexpr int LOOK_INTERVAL_MS = 250;

    struct LISTENER_T
    {
        virtual ~LISTENER_T() = default;
        // The process-wide session (auth_session()) is not what it was when last told.
        virtual void session_changed() = 0;
    };

    SESSION_WATCH_T();
    ~SESSION_WATCH_T() override;

    void add_listener (LISTENER_T& listener);
    void remove_listener (LISTENER_T& listener);

private:
    void timerCallback() override;

    // The process-wide session as the listeners last heard of it.
    AUTH_SESSION_T announced;
    juce::ListenerList<LISTENER_T> listeners;

    JUCE_DECLARE_NON_COPYABLE (SESSION_WATCH_T)
};
} // namespace sonvella
