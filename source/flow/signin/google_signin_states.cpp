#include "flow/signin/google_signin_states.h"

#include "base/files/private_file.h"
#include "base/files/process_lock.h"
#include "base/files/regular_file.h"
#include "base/log/file_log.h"
#include "base/text/strict_text.h"

#include <map>

namespace sonvella
{
namespace
{
// The file is ours, but it is read as outside input all the same: its size and its number of
// entries are bounded.
constexpr size_t MAX_FILE_BYTES = 64 * 1024;
constexpr size_t MAX_STATES = 32;

// Each change reads, changes and writes the whole file under a lock shared by this user's
// processes of the program: two processes started by the same link cannot both take its state,
// and a state one notes is not lost to another's write. The changes run on the message thread,
// so a process that cannot have the lock within MESSAGE_THREAD_LOCK_WAIT_MS leaves the file alone.

using STATES_T = std::map<juce::String, juce::int64>;

juce::File lock_file()
{
    return get_app_data_file ("google_signin_states.lock");
}

bool is_storable (const juce::String& oauth_state)
{
    if (oauth_state.isEmpty() || oauth_state.length() > 1024)
        return false;

    for (auto character : oauth_state)
        if (character <= 0x20 || character == 0x7f)
            return false;

    return true;
}

// The unexpired states of the file, in `states`; false when the file is there but could not be
// read (one line says why).
bool read_states (STATES_T& states)
{
    states.clear();
    const auto file = google_signin_states_file();
    juce::MemoryBlock bytes;
    const auto read = read_private_file (file, MAX_FILE_BYTES, bytes);

    if (read == READ_FILE_REFUSED)
        log_line ("[oauth-cb] the sign-in states file is not a regular file of at most " + juce::String ((int) MAX_FILE_BYTES)
                  + " bytes; no state read from it");

    if (read != READ_FILE_OK)
        return read == READ_FILE_ABSENT;

    // Read as outside input: bytes that are not UTF-8 text hold no state.
    const auto text = strict_utf8_text (bytes);

    if (! text.has_value())
    {
        log_line (juce::String ("[oauth-cb] the sign-in states file is ") + NOT_STRICT_UTF8 + "; no state read from it");
        return false;
    }

    const auto now = juce::Time::currentTimeMillis();
    juce::StringArray lines;
    lines.addLines (*text);

    for (const auto& line : lines)
    {
        const auto expiry = line.upToFirstOccurrenceOf (" ", false, false).getLargeIntValue();
        const auto oauth_state = line.fromFirstOccurrenceOf (" ", false, false);

        if (expiry > now && is_storable (oauth_state))
            states[oauth_state] = expiry;
    }

    return true;
}

bool write_states (const STATES_T& states)
{
    juce::MemoryOutputStream text;

    for (const auto& [oauth_state, expiry] : states)
        text << juce::String (expiry) << " " << oauth_state << "\n";

    return replace_private_file (google_signin_states_file(), text.getMemoryBlock());
}
} // namespace

juce::File google_signin_states_file()
{
    return get_app_data_file ("google_signin_states");
}

void remember_google_signin_state (const juce::String& oauth_state)
{
    if (! is_storable (oauth_state))
        return;

    if (google_signin_states_file().getFullPathName().isEmpty())
    {
        log_line ("[oauth] no home folder for the sign-in states file; state not noted");
        return;
    }

    const PROCESS_LOCK_T hold (lock_file(), MESSAGE_THREAD_LOCK_WAIT_MS);

    if (! hold.is_held())
    {
        log_line ("[oauth] sign-in states file busy for over " + juce::String (MESSAGE_THREAD_LOCK_WAIT_MS) + " ms; state not noted");
        return;
    }

    // A file that cannot be read is replaced: its states could not be honoured anyway.
    STATES_T states;
    read_states (states);

    // The oldest go first when there are too many.
    while (states.size() >= MAX_STATES)
    {
        auto oldest = states.begin();

        for (auto it = states.begin(); it != states.end(); ++it)
            if (it->second < oldest->second)
                oldest = it;

        states.erase (oldest);
    }

    states[oauth_state] = juce::Time::currentTimeMillis() + GOOGLE_SIGNIN_STATE_LIFETIME_MS;

    if (! write_states (states))
        log_line ("[oauth] sign-in states file could not be written; state not noted");
}

TAKE_STATE_E take_google_signin_state (const juce::String& oauth_state)
{
    if (google_signin_states_file().getFullPathName().isEmpty())
        return NO_STATES_FILE;

    const PROCESS_LOCK_T hold (lock_file(), MESSAGE_THREAD_LOCK_WAIT_MS);

    if (! hold.is_held())
        return STATES_FILE_BUSY;

    STATES_T states;

    if (! read_states (states))
        return STATES_FILE_UNREADABLE;

    if (states.erase (oauth_state) == 0)
        return STATE_UNKNOWN;

    // A state that could not be struck from the file could be taken again by another process:
    // it is honoured only once it is gone.
    return write_states (states) ? STATE_TAKEN : STATES_FILE_UNWRITABLE;
}
} // namespace sonvella
