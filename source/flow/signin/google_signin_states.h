// The OAuth states of the Google sign-ins this user's program has started, kept for a while in the
// application-data folder. A sign-in link may arrive in a new process of the program (the system
// starts one for each link), so a link is honoured only when its state is one of these: a link
// from a sign-in that somebody else started cannot sign this program in to their account.
#pragma once

#include <juce_core/juce_core.h>

namespace sonvella
{
// Longer than the sign-in's own polling (200 polls 1.5 s apart).
inline constexpr juce::int64 GOOGLE_SIGNIN_STATE_LIFETIME_MS = 10 * 60 * 1000;

// "google_signin_states" in the application-data folder: one "<expiry in ms> <state>" per line,
// readable by its user only. It is read only as a regular file of at most 64 KiB, and changed
// only under a lock shared by this user's processes of the program. A File with no path when
// the user has no usable home folder: no state is noted and no link honoured then.
juce::File google_signin_states_file();

// Notes a state that the backend gave this program for a sign-in it is starting. A state with
// blanks or control characters is never noted (no link can be honoured for it). Called on the
// message thread: when the file's lock is not had within MESSAGE_THREAD_LOCK_WAIT_MS, or the file
// cannot be written, the state is not noted and one line says why.
void remember_google_signin_state (const juce::String& oauth_state);

enum TAKE_STATE_E : int
{
    // Started here and not expired: struck from the file, so each link is honoured once, also
    // when several processes of the program get the same link.
    STATE_TAKEN = 0,
    // Not among the file's states: never started here, expired or taken already.
    STATE_UNKNOWN = 1,
    // Another process of the program held the file's lock past MESSAGE_THREAD_LOCK_WAIT_MS.
    STATES_FILE_BUSY = 2,
    // The file is there but is no regular file of at most 64 KiB of UTF-8 text.
    STATES_FILE_UNREADABLE = 3,
    // The state is there but could not be struck from the file, so it is not honoured either.
    STATES_FILE_UNWRITABLE = 4,
    // The user has no usable home folder, so there is no file.
    NO_STATES_FILE = 5
};

// Honours a state for a link at most once; only STATE_TAKEN honours it. Called on the message
// thread: the file's lock is waited for MESSAGE_THREAD_LOCK_WAIT_MS at most.
TAKE_STATE_E take_google_signin_state (const juce::String& oauth_state);
} // namespace sonvella
