#include "backend/auth_session.h"

#include "shell/file_log.h"
#include "shell/json_nesting.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <cstdio>
 #include <cstdlib>
 #include <fcntl.h>
 #include <unistd.h>
 #include <vector>
#endif

namespace sonvella
{
namespace
{
constexpr const char* SESSION_FILE_NAME = "sonvella_mac_app_auth.json";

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

#if JUCE_WINDOWS
bool replace_file_atomically (const juce::File& target, const juce::MemoryBlock& bytes)
{
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    return temporary.getFile().replaceWithData (bytes.getData(), bytes.getSize())
        && temporary.overwriteTargetFileWithTemporary();
}
#else
bool write_all (int fd, const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    size_t left = bytes.getSize();

    while (left > 0)
    {
        const auto written = ::write (fd, data, left);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return false;

        data += written;
        left -= (size_t) written;
    }

    return true;
}

// Writes a new file beside `target` and renames it over `target`, so that readers see either
// the old file or the whole new one. mkostemp creates the file with mode 0600 from the start:
// the session holds a bearer token and is never readable by anyone but its user.
bool replace_file_atomically (const juce::File& target, const juce::MemoryBlock& bytes)
{
    const auto pattern = target.getSiblingFile ("." + target.getFileName() + ".XXXXXX").getFullPathName();
    std::vector<char> temporary_path (pattern.toRawUTF8(), pattern.toRawUTF8() + pattern.getNumBytesAsUTF8() + 1);

    const int fd = ::mkostemp (temporary_path.data(), O_CLOEXEC);

    if (fd < 0)
        return false;

    const auto written = write_all (fd, bytes) && ::fsync (fd) == 0;
    const auto closed = ::close (fd) == 0;

    if (! written || ! closed
        || ::rename (temporary_path.data(), target.getFullPathName().toRawUTF8()) != 0)
    {
        ::unlink (temporary_path.data());
        return false;
    }

    // Makes the rename itself durable; a failure here leaves a complete file all the same.
    const int folder = ::open (target.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

    if (folder >= 0)
    {
        ::fsync (folder);
        ::close (folder);
    }

    return true;
}
#endif
} // namespace

AUTH_SESSION_T& auth_session()
{
    // A function-local static is initialised exactly once, even with callers on several threads.
    static AUTH_SESSION_T session = []
    {
        AUTH_SESSION_T loaded;
        load_session (loaded);
        return loaded;
    }();

    return session;
}

bool session_is_valid (const AUTH_SESSION_T& session)
{
    return session.access_token.isNotEmpty()
        && (session.expires_at == 0 || juce::Time::currentTimeMillis() < session.expires_at);
}

void save_session (AUTH_SESSION_T& session,
                   const juce::String& access_token,
                   const juce::String& user_email,
                   const juce::String& user_role,
                   juce::int64 expires_at)
{
    session.access_token = access_token;
    session.user_email = user_email;
    session.user_role = user_role;
    session.expires_at = expires_at;

    replace_file_atomically (session_file(), file_bytes (session_file_text (session)));
}

void clear_session (AUTH_SESSION_T& session)
{
    session = {};

    const auto file = session_file();

    if (file.existsAsFile())
        file.deleteFile();
}

void load_session (AUTH_SESSION_T& session)
{
    session = {};

    const auto file = session_file();

    if (! file.existsAsFile())
        return;

    const auto text = file.loadFileAsString();

    // The file comes from outside the program: a deeply nested text would overflow the parser's stack.
    if (! json_nesting_within (text))
        return;

    juce::var parsed;

    if (juce::JSON::parse (text, parsed).failed())
        return;

    const auto* object = parsed.getDynamicObject();

    if (object == nullptr)
        return;

    session.access_token = object->getProperty (member::access_token).toString();
    session.user_email = object->getProperty (member::user_email).toString();
    session.user_role = object->getProperty (member::user_role).toString();

    const auto expiry_text = object->getProperty (member::expires_at_iso).toString();

    if (expiry_text.isNotEmpty())
        session.expires_at = juce::Time::fromISO8601 (expiry_text).toMilliseconds();
}

juce::File session_file()
{
    const auto folder = get_app_data_folder();

    if (! folder.exists())
        folder.createDirectory();

    return folder.getChildFile (SESSION_FILE_NAME);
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
