// The stored sign-in: one process-wide AUTH_SESSION_T, kept in the JSON file
// "Sonvella/sonvella_mac_app_auth.json" of the user's application-data folder so that the next
// start can resume without signing in again; every process of the program shares the file. Where
// the desktop has a keyring (backend/auth/keyring.h), the access token is kept there and the file
// holds the rest and a marker. Used on the message thread only.
#pragma once

#include "backend/auth/keyring.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace sonvella
{
struct AUTH_SESSION_T
{
    // Bearer token from the backend.
    juce::String access_token;
    juce::String user_email;
    // The user's role as the backend reported it.
    juce::String user_role;
    // End of validity in milliseconds since 1970-01-01 UTC; 0 means no expiry.
    juce::int64 expires_at = 0;
    // The access token is kept in the desktop's keyring: access_token stays empty until
    // find_session_token has read it from there.
    bool token_in_keyring = false;
};

// The process-wide session, filled from the session file on the first call (thread-safe).
AUTH_SESSION_T& auth_session();

// Brings the process-wide session up to date with the session file when the file changed since
// this process last read it: other processes of the program (the stand-alone program, a host
// with the plug-in) store and delete it too. A file gone takes the session with it; without a
// home folder the session is this process's own and stays. True when the session changed. Reads
// the file (at most 64 KiB, usually a few hundred bytes) and compares it with what was read last
// time; the session is parsed again only when it differs. Message thread.
bool refresh_session();

// True when the two hold the same fields.
bool same_session (const AUTH_SESSION_T& a, const AUTH_SESSION_T& b);

// True when the session holds a token (or keeps it in the keyring) that has not expired.
bool session_is_valid (const AUTH_SESSION_T& session);

// The longest texts a stored session holds, in UTF-8 bytes: far more than any backend sends for
// them, and together well inside the bound load_session reads.
inline constexpr size_t MAX_STORED_TOKEN_BYTES = 16 * 1024;
inline constexpr size_t MAX_STORED_EMAIL_BYTES = 320;
inline constexpr size_t MAX_STORED_ROLE_BYTES = 1024;

// Why a session of these texts could not be stored so that load_session reads it back (a text
// over its limit above, or a file over the reader's bound); empty when it can.
juce::String session_storage_problem (const juce::String& access_token,
                                      const juce::String& user_email,
                                      const juce::String& user_role);

// Sets the four fields and replaces the session file with them, whole (a new file renamed over
// it), under the lock that clear_session takes; a failed write is ignored. A session that
// session_storage_problem refuses is neither set nor written: false, with one log line, and the
// session and its file stay as they were. The token then moves into the keyring on the keyring
// thread, where there is one (move_session_token_to_keyring).
bool save_session (AUTH_SESSION_T& session,
                   const juce::String& access_token,
                   const juce::String& user_email,
                   const juce::String& user_role,
                   juce::int64 expires_at);

// Forgets a session whose token the backend refused: empties `session` when it still holds
// `rejected_token`, and deletes the session file (and one left where earlier versions kept it)
// only when it still holds that token, checked and deleted under a lock shared by the program's
// processes, so a session another process stored meanwhile is kept. When the lock cannot be had
// within MESSAGE_THREAD_LOCK_WAIT_MS the file stays (one log line): the next start checks it
// again. A failed delete is ignored. A file whose token is in the keyring goes with the keyring's
// item, on the keyring thread, when the item still holds `rejected_token`. Message thread.
void clear_session (AUTH_SESSION_T& session, const juce::String& rejected_token);

// Replaces the session's fields with what the session file holds; a missing, unreadable,
// too deeply nested or non-object file gives an empty session. Something in the file's place
// that is not a regular file of at most 64 KiB is not read (one log line) and gives an empty
// session too. Without a session file, one that earlier versions stored in the framework's
// application-data folder (on Linux, ~/.config whatever XDG_CONFIG_HOME says) is read and moved
// into its place. A file that holds the token itself (as earlier versions and a desktop without a
// keyring store it) has its token moved into the keyring (move_session_token_to_keyring).
void load_session (AUTH_SESSION_T& session);

// Where there may be a keyring, asks the keyring thread to move the token the session file holds
// into it: under the lock save_session takes, and only while the file still holds what was read,
// the token is stored in the keyring and the file is replaced by one with the rest and a marker.
// Without a keyring (no session bus, no Secret Service, a keyring its user does not unlock) the
// file stays as it is, said once in the log.
void move_session_token_to_keyring();

// Receives the token of the process-wide session on the message thread: KEYRING_DONE with the
// token, or why there is none.
using SESSION_TOKEN_CALLBACK = std::function<void (const KEYRING_ANSWER_T&)>;

// Hands `callback` the process-wide session's access token: at once when the session holds it,
// else after the keyring thread has read it from the keyring (the process-wide session holds it
// from then on, while it is still the session it was read for). Message thread; never waits.
void find_session_token (const SESSION_TOKEN_CALLBACK& callback);

// The session file's path; creates the "Sonvella" folder when nothing of that name exists. A File
// with no path when the user has no usable home folder: nothing is then read or written.
juce::File session_file();

// The same path without making the folder, for reading and deleting: a plug-in in a host, where no
// log has made the folder, leaves no trace in the user's folders until a sign-in is stored.
juce::File existing_session_file();

// The one-line JSON text that save_session writes for `session`.
juce::String session_file_text (const AUTH_SESSION_T& session);
} // namespace sonvella
