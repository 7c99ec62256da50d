#include "backend/auth/auth_session.h"

#include "backend/auth/keyring_thread.h"
#include "base/files/private_file.h"
#include "base/files/process_lock.h"
#include "base/files/regular_file.h"
#include "base/log/file_log.h"
#include "base/text/strict_json.h"
#include "base/text/strict_text.h"
#include "base/threads/message_thread_post.h"

#include <atomic>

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
// "keyring" when the access token is kept in the desktop's keyring. Earlier versions ignore it and
// read the empty token as no session: whoever goes back to one signs in once.
constexpr const char* access_token_in = "access_token_in";
} // namespace member

constexpr const char* IN_KEYRING = "keyring";

// How long the keyring thread waits for the desktop's unlock prompt to be answered, and for the
// session lock (no window waits for either).
constexpr int UNLOCK_PROMPT_WAIT_MS = 120000;
constexpr int KEYRING_THREAD_LOCK_WAIT_MS = 5000;

// The bytes File::replaceWithText writes for `text`: 8-bit (UTF-8), no byte-order mark,
// line endings "\r\n".
juce::MemoryBlock file_bytes (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeText (text, false, false, "\r\n");
    return out.getMemoryBlock();
}

// The lock every process of the program takes to replace, move or delete the session file; it
// lies in the session's folder, which is made for it.
juce::File session_lock_file()
{
    return get_app_data_file (SESSION_LOCK_FILE_NAME);
}

juce::String lock_wait_text (int waited_ms = MESSAGE_THREAD_LOCK_WAIT_MS)
{
    return "[auth] the session file's lock could not be had within " + juce::String (waited_ms) + " ms; ";
}

// Earlier versions kept the session where the framework puts application data, which on Linux
// ignores XDG_CONFIG_HOME. A session found there while `file` does not exist yet is read into
// `bytes` and moved into `file` (the folder is made for it, as a stored sign-in makes it), so
// nobody is signed out by the change of folder. The move happens under the lock every store
// takes, and only while `file` is still missing: a session another process stored or moved
// meanwhile is read instead, never overwritten. When it cannot be moved it is read where it is.
// Returns how the read went, READ_FILE_ABSENT when there is none.
READ_FILE_E read_earlier_session (const juce::File& file, juce::MemoryBlock& bytes)
{
    const auto earlier = get_earlier_app_data_file (SESSION_FILE_NAME);

    if (earlier.getFullPathName().isEmpty())
        return READ_FILE_ABSENT;

    const auto read = read_private_file (earlier, MAX_SESSION_FILE_BYTES, bytes);

    if (read != READ_FILE_OK)
        return read;

    const PROCESS_LOCK_T hold (session_lock_file(), MESSAGE_THREAD_LOCK_WAIT_MS);

    if (! hold.is_held())
    {
        log_line (lock_wait_text() + "stored session read from " + earlier.getFullPathName() + " where it is");
        return read;
    }

    // Under the lock both files are as they stay until it is released.
    juce::MemoryBlock stored_since;

    if (const auto now = read_private_file (file, MAX_SESSION_FILE_BYTES, stored_since); now != READ_FILE_ABSENT)
    {
        bytes = std::move (stored_since);
        return now;
    }

    if (const auto again = read_private_file (earlier, MAX_SESSION_FILE_BYTES, bytes); again != READ_FILE_OK)
        return again;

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
    session.token_in_keyring = session.access_token.isEmpty() && object->getProperty (member::access_token_in).toString() == IN_KEYRING;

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

// Set once this process has found no keyring to keep the token in, which is said once in the log;
// the token then stays in the file.
std::atomic<bool>& keyring_missing()
{
    static std::atomic<bool> missing { false };
    return missing;
}

void note_no_keyring (const juce::String& problem)
{
    if (! keyring_missing().exchange (true))
        log_line ("[auth] no keyring for the access token (" + problem + "); it stays in the session file, readable by this user only");
}

bool marks_keyring (const juce::File& file)
{
    juce::MemoryBlock bytes;
    return read_private_file (file, MAX_SESSION_FILE_BYTES, bytes) == READ_FILE_OK && session_from_bytes (bytes).token_in_keyring;
}

// Keyring thread: the token the session file holds goes into the keyring, and the file keeps the
// rest and the marker. The unlock prompt, when the keyring is locked, is answered before the lock
// is taken, so no other process waits on its user; under the lock the file must still be what was
// read, or a session another process stored meanwhile would be overwritten (that one moves when it
// is stored or read).
void move_token_now()
{
    const auto file = existing_session_file();
    juce::MemoryBlock read_before;

    if (read_private_file (file, MAX_SESSION_FILE_BYTES, read_before) != READ_FILE_OK)
        return;

    auto stored = session_from_bytes (read_before);

    if (stored.access_token.isEmpty())
        return;

    if (const auto ready = keyring_unlock (UNLOCK_PROMPT_WAIT_MS); ready.outcome != KEYRING_DONE)
    {
        note_no_keyring (ready.problem);
        return;
    }

    const PROCESS_LOCK_T hold (session_lock_file(), KEYRING_THREAD_LOCK_WAIT_MS);
    juce::MemoryBlock read_now;

    if (! hold.is_held() || read_private_file (file, MAX_SESSION_FILE_BYTES, read_now) != READ_FILE_OK || read_now != read_before)
        return;

    if (const auto kept = keyring_store_token (stored.user_email, stored.access_token); kept.outcome != KEYRING_DONE)
    {
        note_no_keyring (kept.problem);
        return;
    }

    stored.access_token = {};
    stored.token_in_keyring = true;

    if (replace_private_file (file, file_bytes (session_file_text (stored))))
        log_line ("[auth] access token moved into the keyring; the session file keeps the rest");
}

// Keyring thread: a session file that marks the keyring goes, with the keyring's item, when the
// item holds the refused token (or none any more). Checked under the session lock, so nobody is
// asked to unlock the keyring meanwhile: a keyring locked since cannot be checked, and the session
// stays for the next start.
void clear_keyring_token_now (const juce::String& rejected_token)
{
    const PROCESS_LOCK_T hold (session_lock_file(), KEYRING_THREAD_LOCK_WAIT_MS);

    if (! hold.is_held())
    {
        log_line (lock_wait_text (KEYRING_THREAD_LOCK_WAIT_MS) + "the refused session is left for the next start to check");
        return;
    }

    const auto file = existing_session_file();
    juce::MemoryBlock bytes;

    if (read_private_file (file, MAX_SESSION_FILE_BYTES, bytes) != READ_FILE_OK)
        return;

    const auto stored = session_from_bytes (bytes);

    if (! stored.token_in_keyring)
        return;

    const auto kept = keyring_read_token (stored.user_email, 0);

    if (kept.outcome == KEYRING_UNAVAILABLE)
    {
        log_line ("[auth] the refused token could not be looked for in the keyring (" + kept.problem + "); left for the next start to check");
        return;
    }

    if (kept.outcome == KEYRING_DONE && kept.token != rejected_token)
        return;

    keyring_delete_tokens();
    file.deleteFile();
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
        && a.expires_at == b.expires_at && a.token_in_keyring == b.token_in_keyring;
}

bool session_is_valid (const AUTH_SESSION_T& session)
{
    return (session.access_token.isNotEmpty() || session.token_in_keyring)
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
    session.token_in_keyring = false;

    // The session holds a bearer token: only its user may read the file. Without a home folder
    // the session lasts as long as the process.
    if (const auto file = session_file(); file.getFullPathName().isNotEmpty())
    {
        // The replacement is whole either way; the lock keeps it from landing between another
        // process's check of a refused session and its delete, which would take this one with it.
        // A lock held for longer belongs to a stuck process: a sign-in is not given up for it.
        const PROCESS_LOCK_T hold (session_lock_file(), MESSAGE_THREAD_LOCK_WAIT_MS);

        if (! hold.is_held())
            log_line (lock_wait_text() + "session stored without it");

        replace_private_file (file, file_bytes (session_file_text (session)));
        move_session_token_to_keyring();
    }

    return true;
}

void clear_session (AUTH_SESSION_T& session, const juce::String& rejected_token)
{
    // A session signed in since the token was sent is another session: it stays.
    if (session.access_token == rejected_token)
        session = {};

    const auto earlier = get_earlier_app_data_file (SESSION_FILE_NAME);
    const auto holds_refused = [&rejected_token] (const juce::File& stored) {
        return stored.getFullPathName().isNotEmpty() && stored.existsAsFile() && stored_token (stored) == rejected_token;
    };

    // Nothing was stored in a folder that does not exist; the folder is made (for the lock) only
    // when the refused token is left where earlier versions kept it, or the next start would read
    // it again.
    if (! get_app_data_folder().isDirectory() && ! holds_refused (earlier))
        return;

    // Another process may have stored a new session since the refused one was read: only a file
    // that still holds the refused token goes, checked and deleted under the lock every store
    // takes.
    const PROCESS_LOCK_T hold (session_lock_file(), MESSAGE_THREAD_LOCK_WAIT_MS);

    if (! hold.is_held())
    {
        log_line (lock_wait_text() + "the refused session is left for the next start to check");
        return;
    }

    for (const auto& stored : { existing_session_file(), earlier })
        if (holds_refused (stored))
            stored.deleteFile();

    // A token kept in the keyring is looked at there, by the keyring thread.
    if (rejected_token.isNotEmpty() && marks_keyring (existing_session_file()))
        run_on_keyring_thread ([rejected_token] { clear_keyring_token_now (rejected_token); });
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

    if (session.access_token.isNotEmpty())
        move_session_token_to_keyring();
}

void move_session_token_to_keyring()
{
    if (keyring_missing().load())
        return;

    if (juce::String problem; ! keyring_may_be_there (problem))
    {
        note_no_keyring (problem);
        return;
    }

    run_on_keyring_thread (move_token_now);
}

void find_session_token (const SESSION_TOKEN_CALLBACK& callback)
{
    const auto wanted = auth_session();

    if (! wanted.token_in_keyring || wanted.access_token.isNotEmpty())
    {
        callback ({ KEYRING_DONE, wanted.access_token, {} });
        return;
    }

    // Once the keyring stayed locked, nobody is asked again in this process.
    const auto unlock_wait_ms = keyring_missing().load() ? 0 : UNLOCK_PROMPT_WAIT_MS;
    const auto started = run_on_keyring_thread ([wanted, unlock_wait_ms, callback] {
        const auto answer = keyring_read_token (wanted.user_email, unlock_wait_ms);

        post_to_message_thread ([wanted, answer, callback] {
            if (auto& session = auth_session(); answer.outcome == KEYRING_DONE && same_session (session, wanted))
                session.access_token = answer.token;

            callback (answer);
        });
    });

    if (! started)
        callback ({ KEYRING_UNAVAILABLE, {}, "no thread could be started to read it" });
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

    if (session.token_in_keyring)
        object->setProperty (member::access_token_in, IN_KEYRING);

    return juce::JSON::toString (juce::var (object.get()), true, 15);
}
} // namespace sonvella
