// The stored session's reader and writer: any bytes as the session file. Bytes that are not UTF-8
// text load nothing, with one log line; a file whose text members nlohmann reads as strings loads
// exactly those strings; and whatever was loaded, saved again with a fresh expiry, loads back the
// same or is refused whole, so a session never turns unreadable after it has been stored.
#include "backend/auth/auth_session.h"
#include "base/text/strict_json.h"
#include "base/text/strict_text.h"

#include "fuzz/fuzz_support.h"

#include <nlohmann/json.hpp>

using namespace sonvella;

FUZZ_ENVIRONMENT()

namespace
{
using json = nlohmann::json;

// The member as nlohmann reads it when it is a string.
std::optional<juce::String> string_member (const json& document, const char* name)
{
    if (! document.is_object())
        return std::nullopt;

    const auto member = document.find (name);

    if (member == document.end() || ! member->is_string())
        return std::nullopt;

    const auto& text = member->get_ref<const json::string_t&>();
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

juce::String describe (const AUTH_SESSION_T& session)
{
    return session.access_token.substring (0, 100).quoted() + " " + session.user_email.substring (0, 100).quoted() + " "
        + session.user_role.substring (0, 100).quoted() + " " + juce::String (session.expires_at);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Without a session bus the token stays in the file, said once per process: said before the
    // first input's lines are counted.
    static const bool keyring_said = (move_session_token_to_keyring(), true);
    (void) keyring_said;
    FUZZ_INPUT_BEGINS();
    const auto file = session_file();
    FUZZ_CHECK (file.replaceWithData (data, size), file.getFullPathName());

    fuzz::clear_log();
    AUTH_SESSION_T session;
    session.access_token = "stale";
    load_session (session);

    // A file over 64 KiB or not UTF-8 text is refused with one log line and read as no session.
    const auto is_text = size <= 64 * 1024 && is_strict_utf8 (data, size);
    const auto refusal_lines = fuzz::log_lines().size();
    FUZZ_CHECK (refusal_lines == (is_text ? 0 : 1), fuzz::log_lines().joinIntoString ("\n"));

    if (! is_text)
    {
        FUZZ_CHECK (session.access_token.isEmpty() && session.user_email.isEmpty() && session.user_role.isEmpty()
                        && session.expires_at == 0,
                    describe (session));
        return 0;
    }

    for (const auto* text : { &session.access_token, &session.user_email, &session.user_role })
        FUZZ_CHECK (is_strict_text (*text), text->substring (0, 100).quoted());

    // Where the strict reader takes the file (JUCE refuses a few strict texts, such as a member
    // named ""; those load nothing), every text member nlohmann reads as a string is loaded as that.
    const auto* begin = reinterpret_cast<const char*> (data);
    const auto document = json::parse (begin, begin + size, nullptr, false);
    juce::var parsed;

    if (! document.is_discarded() && parse_strict_json (data, size, parsed).wasOk())
    {
        const std::pair<const char*, const juce::String*> members[] = { { "access_token", &session.access_token },
                                                                        { "user_email", &session.user_email },
                                                                        { "user_role", &session.user_role } };

        for (const auto& [name, field] : members)
            if (const auto expected = string_member (document, name))
                FUZZ_CHECK (*field == *expected,
                            juce::String (name) + " loaded as " + field->substring (0, 100).quoted() + ", the file holds "
                                + expected->substring (0, 100).quoted());
    }

    // Stored as the sign-in paths store it, it loads back the same; or it is refused with one
    // line, and neither the session nor the file changes.
    const auto expires_at = juce::Time::currentTimeMillis() + 24 * 60 * 60 * 1000;
    AUTH_SESSION_T stored;
    fuzz::clear_log();
    const auto was_stored = save_session (stored, session.access_token, session.user_email, session.user_role, expires_at);
    const auto problem = session_storage_problem (session.access_token, session.user_email, session.user_role);
    FUZZ_CHECK (was_stored == problem.isEmpty(), problem);
    FUZZ_CHECK (fuzz::log_lines().size() == (was_stored ? 0 : 1), fuzz::log_lines().joinIntoString ("\n").substring (0, 300));

    AUTH_SESSION_T reloaded;
    load_session (reloaded);

    if (! was_stored)
    {
        FUZZ_CHECK (stored.access_token.isEmpty() && stored.expires_at == 0, describe (stored));
        juce::MemoryBlock file_now;
        FUZZ_CHECK (file.loadFileAsData (file_now) && file_now == juce::MemoryBlock (data, size), "the refused session changed the file");
        return 0;
    }

    FUZZ_CHECK (reloaded.access_token == stored.access_token && reloaded.user_email == stored.user_email
                    && reloaded.user_role == stored.user_role && reloaded.expires_at == expires_at,
                "stored " + describe (stored) + ", loaded back " + describe (reloaded));
    return 0;
}
