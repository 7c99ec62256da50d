// The desktop's keyring, where the stored session's access token is kept when there is one: on
// Linux the Secret Service on the session bus (GNOME Keyring, KWallet, KeePassXC). The program
// keeps one item there, its attributes naming the program and the account (the e-mail). Every
// call blocks for a few bus round trips, and keyring_unlock until the user answers the desktop's
// unlock prompt (bounded): call them only on the keyring thread (keyring_thread.h), never on the
// message thread or the audio thread.
#pragma once

#include <juce_core/juce_core.h>

namespace sonvella
{
enum KEYRING_OUTCOME_E : int
{
    // Done: stored, read (the token is set) or deleted.
    KEYRING_DONE = 0,
    // The keyring answered and holds no token for that account.
    KEYRING_NO_ITEM = 1,
    // No keyring to use: no session bus, no Secret Service on it, a keyring its user did not
    // unlock, or an error on the way (the problem says which).
    KEYRING_UNAVAILABLE = 2
};

struct KEYRING_ANSWER_T
{
    KEYRING_OUTCOME_E outcome = KEYRING_UNAVAILABLE;
    // The token read; empty otherwise.
    juce::String token;
    // Why the keyring is unavailable, as the end of a sentence; empty otherwise.
    juce::String problem;
};

// The attribute values that name the program's item.
inline constexpr const char* KEYRING_APPLICATION = "sonvella";

// Whether a keyring may be there, known without waiting: false when there is no session bus at
// all, with the problem.
bool keyring_may_be_there (juce::String& problem);

// Makes the keyring's default collection ready to write, asking its user to unlock it when it is
// locked (bounded by timeout_ms). KEYRING_DONE when it is unlocked.
KEYRING_ANSWER_T keyring_unlock (int timeout_ms);

// Stores `token` as the program's one item for `account`, replacing any other item of the program.
// Asks nobody: a keyring locked again since keyring_unlock is unavailable.
KEYRING_ANSWER_T keyring_store_token (const juce::String& account, const juce::String& token);

// The token of the program's item for `account`, asking the user to unlock it when it is locked
// and `unlock_timeout_ms` is not 0.
KEYRING_ANSWER_T keyring_read_token (const juce::String& account, int unlock_timeout_ms);

// Deletes every item of the program. KEYRING_NO_ITEM when there was none.
KEYRING_ANSWER_T keyring_delete_tokens();
} // namespace sonvella
