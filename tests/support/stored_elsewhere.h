// Writes the session file as another process of the program (the stand-alone program, another
// host) stores it while the test's process runs: a whole new file renamed over the old one.
#pragma once

#include "backend/auth/auth_session.h"

#include <juce_core/juce_core.h>

namespace sonvella::test
{
inline bool store_session_elsewhere (const juce::String& text)
{
    const auto file = session_file();
    const auto temporary = file.getSiblingFile (".stored-elsewhere");
    return temporary.replaceWithText (text, false, false, nullptr) && temporary.moveFileTo (file);
}

// The text of a session that lasts a day from now.
inline juce::String session_text (const juce::String& token, const juce::String& email, const juce::String& role)
{
    const auto expiry = juce::Time (juce::Time::currentTimeMillis() + 24LL * 3600 * 1000).toISO8601 (true);
    return "{\"access_token\":\"" + token + "\",\"user_email\":\"" + email + "\",\"user_role\":\"" + role
        + "\",\"expires_at_iso\":\"" + expiry + "\"}";
}
} // namespace sonvella::test
