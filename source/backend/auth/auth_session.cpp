#include "backend/auth/auth_session.h"

#include "base/files/private_file.h"
#include "base/files/process_lock.h"
#include "base/files/regular_file.h"
#include "base/log/file_log.h"
#include "base/text/strict_json.h"
#include "base/text/strict_text.h"

namespace sonvella
{
namespace
{
constexpr const char* SESSION_FILE_NAME = "sonvella_mac_app_auth.json";
// Held by every process of the program while it replaces the session file, and while it reads
// and deletes a session whose token the backend refused.
constexpr const char* SESSION_LOCK_FILE_NAME = "sonvella_mac_app_auth.lock";

// Far more than a session needs; a larger file is not one this program wrote.
constexpr size_t MAX_SESSION_FILE_BYTES = 64 * 1024;

namespace member
{
constexpr const char* access_token = "access_token";
constexpr const char* user_email = "user_email";
constexpr const char* user_role = "user_role";
constexpr const char* expires_at_iso = "expires_at_iso";
} // namespace member

// The bytes File::replaceWithText writes for `text`: 8-bit (UTF-8), no byte-order mark,
// line endings "\r\n".
juce::MemoryBlock file_bytes (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeText (text, false, false, "\r\n");
    return out.getMemoryBlock();
}

// Earlier versions kept the session where the framework puts application data, which on Linux
// ignores XDG_CONFIG_HOME. A session found there while `file` does not exist yet is read into
// `bytes` and moved into `file`, so nobody is signed out by the change of folder; when it cannot
// be moved it is read where it is. Returns how the read went, READ_FILE_ABSENT when there is none.
READ_FILE_E read_earlier_session (const juce::File& file, juce::MemoryBlock& bytes)
{
    const auto earlier = get_earlier_app_data_file (SESSION_FILE_NAME);

    if (earlier.getFullPathName().isEmpty())
        return READ_FILE_ABSENT;

    const auto read = read_private_file (earlier, MAX_SESSION_FILE_BYTES, bytes);

    if (read != READ_FILE_OK)
        return read;

    if (replace_private_file (file, bytes) && earlier.deleteFile())
        log_line ("[auth] stored session moved from " + earlier.getFullPathName() + " to " + file.getFullPathName());
    else
        log_line ("[auth] stored session could not be moved from " + earlier.getFullPathName() + "; read where it is");

    return read;
}

// What the session file held when the process-wide session was last brought up to date with it:
// its path, how its read went and its bytes. Each is taken before the file is read for the
// session, so a file replaced in between is only read once more, never missed.
struct SEEN_FILE_T
{
    juce::String path;
    READ_FILE_E read = READ_FILE_ABSENT;
    juce::MemoryBlock bytes;

    bool operator== (const SEEN_FILE_T& other) const
    {
        // Two empty blocks are compared by size alone: the framework's comparison hands their null
        // data to memcmp.
        return path == other.path && read == other.read && bytes.getSize() == other.bytes.getSize()
            && (bytes.isEmpty() || bytes == other.bytes);
    }
};

SEEN_FILE_T look_at_session_file()
{
    SEEN_FILE_T seen;
    const auto file = existing_session_file();
    seen.path = file.getFullPathName();

    if (seen.path.isNotEmpty())
        seen.read = read_private_file (file, MAX_SESSION_FILE_BYTES, seen.bytes);

    return seen;
}

// Written during auth_session's one-time initialisation, and afterwards on the message thread only.
SEEN_FILE_T& seen_session_file()
{
    static SEEN_FILE_T seen;
    return seen;
}

// The session that `bytes` hold: strict JSON in UTF-8 (the file comes from outside the program),
// an object; anything else gives an empty session.
AUTH_SESSION_T session_from_bytes (const juce::MemoryBlock& bytes)
{
    AUTH_SESSION_T session;
    juce::var parsed;

    if (! is_strict_utf8 (bytes.getData(), bytes.getSize()) || parse_strict_json (bytes.getData(), bytes.getSize(), parsed).failed())
        return session;

    const auto* object = parsed.getDynamicObject();

    if (object == nullptr)
        return session;

    session.access_token = object->getProperty (member::access_token).toString();
    session.user_email = object->getProperty (member::user_email).toString();
    session.user_role = object->getProperty (member::user_role).toString();

    const auto expiry_text = object->getProperty (member::expires_at_iso).toString();

    if (expiry_text.isNotEmpty())
        session.expires_at = juce::Time::fromISO8601 (expiry_text).toMilliseconds();

    return session;
}

// The token of the session a file holds; empty when it holds none.
juce::String stored_token (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (read_private_file (file, MAX_SESSION_FILE_BYTES, bytes) != READ_FILE_OK)
        return {};

    return session_from_bytes (bytes).access_token;
}
} // namespace

AUTH_SESSION_T& auth_session()
{
    // A function-local static is initialised exactly once, even with callers on several threads.
    static AUTH_SESSION_T session = [] {
        seen_session_file() = look_at_session_file();
        AUTH_SESSION_T loaded;
        load_session (loaded);
        return loaded;
    }();

    return session;
}

bool refresh_session()
{
    auto& session = auth_session();
    auto now = look_at_session_file();

    // Without a home folder the session lives in this process only: there is no file to follow.
    if (now.path.isEmpty() || now == seen_session_file())
        return false;

    seen_session_file() = std::move (now);
    AUTH_SESSION_T stored;
    load_session (stored);

    if (same_session (stored, session))
        return false;

    session = stored;
    return true;
}

bool same_session (const AUTH_SESSION_T& a, const AUTH_SESSION_T& b)
{
    return a.access_token == b.access_token && a.user_email == b.user_email && a.user_role == b.user_role
        && a.expires_at == b.expires_at;
}

bool session_is_valid (const AUTH_SESSION_T& session)
{
    return session.access_token.isNotEmpty()
        && (session.expires_at == 0 || juce::Time::currentTimeMillis() < session.expires_at);
}

juce::String session_storage_problem (const juce::String& access_token,
                                      const juce::String& user_email,
                                      const juce::String& user_role)
{
    struct LIMIT_T
    {
        const char* name;
        const juce::String& text;
        size_t max_bytes;
    };

    const LIMIT_T limits[] = { { "access token", access_token, MAX_STORED_TOKEN_BYTES },
                               { "e-mail", user_email, MAX_STORED_EMAIL_BYTES },
                               { "role", user_role, MAX_STORED_ROLE_BYTES } };

    for (const auto& limit : limits)
        if (const auto bytes = raw_size_of (limit.text); bytes > limit.max_bytes)
            return juce::String (limit.name) + " of " + juce::String ((juce::int64) bytes) + " bytes is longer than "
                + juce::String ((juce::int64) limit.max_bytes);

    // The texts are within their limits, but escaping in the file makes some characters six
    // bytes long: the file itself must stay within what load_session reads.
    AUTH_SESSION_T candidate;
    candidate.access_token = access_token;
    candidate.user_email = user_email;
    candidate.user_role = user_role;
    candidate.expires_at = juce::Time::currentTimeMillis();
    const auto file_size = file_bytes (session_file_text (candidate)).getSize();

    if (file_size > MAX_SESSION_FILE_BYTES)
        return "its file of " + juce::String ((juce::int64) file_size) + " bytes is larger than "
            + juce::String ((juce::int64) MAX_SESSION_FILE_BYTES);

    return {};
}

bool save_session (AUTH_SESSION_T& session,
                   const juce::String& access_token,
                   const juce::String& user_email,
                   const juce::String& user_role,
                   juce::int64 expires_at)
{
    // A session whose file the next start would refuse would sign the user out then, silently.
    if (const auto problem = session_storage_problem (access_token, user_email, user_role); problem.isNotEmpty())
    {
        log_line ("[auth] session not stored, sign-in refused: " + problem);
        return false;
    }

    session.access_token = access_token;
    session.user_email = user_email;
    session.user_role = user_role;
    session.expires_at = expires_at;

    // The session holds a bearer token: only its user may read the file. Without a home folder
    // the session lasts as long as the process.
    if (const auto file = session_file(); file.getFullPathName().isNotEmpty())
    {
        // The replacement is whole either way; the lock keeps it from landing between another
        // process's check of a refused session and its delete, which would take this one with it.
        // A lock held for longer belongs to a stuck process: a sign-in is not given up for it.
        const PROCESS_LOCK_T hold (get_app_data_file (SESSION_LOCK_FILE_NAME), MESSAGE_THREAD_LOCK_WAIT_MS);

        if (! hold.is_held())
            log_line ("[auth] the session file's lock could not be had within " + juce::String (MESSAGE_THREAD_LOCK_WAIT_MS)
                      + " ms; session stored without it");

        replace_private_file (file, file_bytes (session_file_text (session)));
    }

    return true;
}

void clear_session (AUTH_SESSION_T& session, const juce::String& rejected_token)
{
    // A session signed in since the token was sent is another session: it stays.
    if (session.access_token == rejected_token)
        session = {};

    // Nothing was ever stored in a folder that does not exist.
    if (! get_app_data_folder().isDirectory())
        return;

    // Another process may have stored a new session since the refused one was read: only a file
    // that still holds the refused token goes, checked and deleted under the lock every store
    // takes. A session that could not be moved from where earlier versions kept it goes too: the
    // next start would read it again.
    const PROCESS_LOCK_T hold (get_app_data_file (SESSION_LOCK_FILE_NAME), MESSAGE_THREAD_LOCK_WAIT_MS);

    if (! hold.is_held())
    {
        log_line ("[auth] the session file's lock could not be had within " + juce::String (MESSAGE_THREAD_LOCK_WAIT_MS)
                  + " ms; the refused session is left for the next start to check");
        return;
    }

    for (const auto& stored : { existing_session_file(), get_earlier_app_data_file (SESSION_FILE_NAME) })
        if (stored.getFullPathName().isNotEmpty() && stored.existsAsFile() && stored_token (stored) == rejected_token)
            stored.deleteFile();
}

void load_session (AUTH_SESSION_T& session)
{
    session = {};

    const auto file = existing_session_file();
    juce::MemoryBlock bytes;
    auto read = read_private_file (file, MAX_SESSION_FILE_BYTES, bytes);

    if (read == READ_FILE_ABSENT && file.getFullPathName().isNotEmpty())
        read = read_earlier_session (file, bytes);

    // Something in the file's place that is not a small regular file (a FIFO would block the
    // start) counts as no session.
    if (read == READ_FILE_REFUSED)
        log_line ("[auth] stored session is not a regular file of at most " + juce::String ((int) MAX_SESSION_FILE_BYTES)
                  + " bytes; not read");

    if (read != READ_FILE_OK)
        return;

    // Bytes that are not even text are noted once; any other unreadable file is left silently.
    if (! is_strict_utf8 (bytes.getData(), bytes.getSize()))
    {
        log_line (juce::String ("[auth] stored session is ") + NOT_STRICT_UTF8 + "; not read");
        return;
    }

    session = session_from_bytes (bytes);
}

juce::File session_file()
{
    return get_app_data_file (SESSION_FILE_NAME);
}

juce::File existing_session_file()
{
    const auto folder = get_app_data_folder();
    return folder.getFullPathName().isEmpty() ? juce::File() : folder.getChildFile (SESSION_FILE_NAME);
}

juce::String session_file_text (const AUTH_SESSION_T& session)
{
    juce::DynamicObject::Ptr object (new juce::DynamicObject());
    object->setProperty (member::access_token, session.access_token);
    object->setProperty (member::user_email, session.user_email);
    object->setProperty (member::user_role, session.user_role);
    object->setProperty (member::expires_at_iso, juce::Time (session.expires_at).toISO8601 (true));

    return juce::JSON::toString (juce::var (object.get()), true, 15);
}
} // namespace sonvella
