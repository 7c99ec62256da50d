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
// blanks or control characters is never noted (no link can be honoured for it).
void remember_google_signin_state (const juce::String& oauth_state);

// True when a sign-in with this state was started here and has not expired; the state is
// struck from the file then, so each link is honoured once, also when several processes of the
// program get the same link.
bool take_google_signin_state (const juce::String& oauth_state);
} // namespace sonvella
