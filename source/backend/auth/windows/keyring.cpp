#include "backend/auth/keyring.h"

// No keyring is spoken to on Windows yet: the session stays in its file, which the user's profile
// folder keeps private, as before.
namespace sonvella
{
namespace
{
KEYRING_ANSWER_T no_keyring()
{
    return { KEYRING_UNAVAILABLE, {}, "no keyring is used on Windows" };
}
} // namespace

bool keyring_may_be_there (juce::String& problem)
{
    problem = no_keyring().problem;
    return false;
}

KEYRING_ANSWER_T keyring_unlock (int)
{
    return no_keyring();
}

KEYRING_ANSWER_T keyring_store_token (const juce::String&, const juce::String&)
{
    return no_keyring();
}

KEYRING_ANSWER_T keyring_read_token (const juce::String&, int)
{
    return no_keyring();
}

KEYRING_ANSWER_T keyring_delete_tokens()
{
    return no_keyring();
}
} // namespace sonvella
