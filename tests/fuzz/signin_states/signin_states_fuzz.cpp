// The Google sign-in states file: any bytes as the file, then a state looked up that the file does
// not hold, one remembered and taken twice, and the file's own well-written states taken. A state
// never in the file is refused, as unknown or as a file that cannot be read, and leaves the file as
// it was; a remembered one is honoured exactly once; a line "<expiry> <state>" with a future expiry
// and a storable state is honoured; the file written back holds at most 32 lines of that form.
#include "base/text/strict_text.h"
#include "flow/signin/google_signin_states.h"

#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <set>

using namespace sonvella;

FUZZ_ENVIRONMENT()

namespace
{
constexpr size_t MAX_STATES = 32;

// No blanks, no control characters; printable ASCII alone when `ascii_only`.
bool is_storable_state (const std::string& state, bool ascii_only)
{
    if (state.empty() || state.size() > 4 * 1024)
        return false;

    for (const auto c : state)
        if ((unsigned char) c <= 0x20 || (unsigned char) c == 0x7f || (ascii_only && (unsigned char) c > 0x7f))
            return false;

    return ! ascii_only || state.size() <= 1024;
}

// More than the file can hold states on, whichever way its lines end.
size_t most_lines (const std::string& bytes)
{
    return (size_t) std::count (bytes.begin(), bytes.end(), '\n') + (size_t) std::count (bytes.begin(), bytes.end(), '\r') + 1;
}

// The well-written lines of a text file in "\n" lines only, as this harness reads the format:
// decimal digits for an expiry at least an hour ahead, one space, a state of printable ASCII.
std::set<std::string> honoured_states (const std::string& bytes)
{
    std::set<std::string> states;

    // A file that is not UTF-8 text as a whole holds no state at all.
    if (bytes.size() > 64 * 1024 || bytes.find ('\r') != std::string::npos || ! is_strict_utf8 (bytes.data(), bytes.size()))
        return states;

    const auto soon = juce::Time::currentTimeMillis() + 60 * 60 * 1000;
    size_t start = 0;

    while (start < bytes.size())
    {
        const auto end = std::min (bytes.find ('\n', start), bytes.size());
        const auto line = bytes.substr (start, end - start);
        start = end + 1;

        const auto space = line.find (' ');

        if (space == std::string::npos || space == 0 || space > 18
            || line.find_first_not_of ("0123456789") != space)
            continue;

        const auto expiry = std::stoll (line.substr (0, space));
        const auto state = line.substr (space + 1);

        if (expiry > soon && is_storable_state (state, true))
            states.insert (state);
    }

    return states;
}

std::string file_bytes()
{
    juce::MemoryBlock block;
    google_signin_states_file().loadFileAsData (block);
    return fuzz::bytes_of (static_cast<const uint8_t*> (block.getData()), block.getSize());
}

void check_written_file()
{
    const auto bytes = file_bytes();
    size_t lines = 0;

    for (size_t start = 0; start < bytes.size(); ++lines)
    {
        const auto end = bytes.find ('\n', start);
        FUZZ_CHECK (end != std::string::npos, "the last line has no end");

        const auto line = bytes.substr (start, end - start);
        const auto space = line.find (' ');
        FUZZ_CHECK (space != std::string::npos && space > 0 && line.find_first_not_of ("-0123456789") == space
                        && is_storable_state (line.substr (space + 1), false),
                    juce::String (line.substr (0, 200)).quoted());
        start = end + 1;
    }

    FUZZ_CHECK (lines <= MAX_STATES, juce::String ((int) lines) + " lines");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FUZZ_INPUT_BEGINS();
    const auto bytes = fuzz::bytes_of (data, size);
    const auto file = google_signin_states_file();
    FUZZ_CHECK (file.replaceWithData (data, size), file.getFullPathName());

    // A state the file cannot hold: refused, and nothing is written. The refusal says what it is:
    // a file that is not a small one of UTF-8 text cannot be read, any other holds no such state.
    const auto readable = bytes.size() <= 64 * 1024 && is_strict_utf8 (bytes.data(), bytes.size());
    const auto refused = take_google_signin_state ("state never given out");
    FUZZ_CHECK (refused == (readable ? STATE_UNKNOWN : STATES_FILE_UNREADABLE),
                "a state with blanks was taken as " + juce::String ((int) refused));
    FUZZ_CHECK (file_bytes() == bytes, "a refused state rewrote the file");

    const auto from_file = honoured_states (bytes);

    const juce::String mine ("fuzz-harness-state");
    remember_google_signin_state (mine);
    check_written_file();

    // The file's own states survive a remembered one, unless it made room by dropping some.
    if (most_lines (bytes) < MAX_STATES && from_file.count (mine.toStdString()) == 0)
        for (const auto& state : from_file)
            FUZZ_CHECK (take_google_signin_state (juce::String::fromUTF8 (state.data(), (int) state.size())) == STATE_TAKEN,
                        "the file's state " + juce::String (state.substr (0, 200)).quoted() + " was not honoured");

    FUZZ_CHECK (take_google_signin_state (mine) == STATE_TAKEN, "a remembered state was not honoured");
    FUZZ_CHECK (take_google_signin_state (mine) == STATE_UNKNOWN, "a remembered state was honoured twice");
    check_written_file();
    return 0;
}
