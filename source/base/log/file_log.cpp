#include "base/log/file_log.h"

#include "base/app_constants.h"
#include "base/files/home_folder.h"
#include "base/files/private_folder.h"
#include "base/log/file_logger.h"
#include "base/process_instances.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <set>

namespace sonvella
{
namespace
{
constexpr juce::int64 LOG_MAX_INITIAL_SIZE = 131072;
constexpr const char* LOG_FILE_NAME = "sonvella.log";

// The folder "Sonvella" in `app_data`; a File with no path when `app_data` has none.
juce::File sonvella_folder (const juce::File& app_data)
{
    return app_data.getFullPathName().isEmpty() ? juce::File() : app_data.getChildFile ("Sonvella");
}

// `folder` when the program may keep its files there: it does not exist yet (with `create` it is
// made, private), or it is a folder of the user's alone (made so when other users could enter it).
// Otherwise, and for a File with no path, a File with no path; a refused folder is said once for
// each folder and reason: nothing is read from or written to a folder another user could change.
juce::File usable_folder (const juce::File& folder, bool create)
{
    const auto problem = PRIVATE_FOLDER_T (folder, create).problem();

    if (problem.isEmpty())
        return folder;

    static std::mutex lock;
    static std::set<juce::String> said;
    const auto line = "[boot] program folder " + folder.getFullPathName() + " " + problem
        + ": nothing is read from it or written to it";
    bool first = false;
    {
        const std::lock_guard<std::mutex> hold (lock);
        first = said.insert (line).second;
    }

    if (first)
        log_line (line);

    return {};
}
} // namespace

// Stops being JUCE's current logger before it is deleted, so no line reaches a dead logger.
template <>
void INSTANCE_DELETER_T<FILE_LOGGER_T>::operator() (FILE_LOGGER_T* logger) const
{
    const juce::ScopedLock hold (logger_lock());

    if (juce::Logger::getCurrentLogger() == logger)
        juce::Logger::setCurrentLogger (nullptr);

    delete logger;
}

juce::File get_app_data_folder()
{
    return usable_folder (sonvella_folder (user_app_data_directory()), false);
}

juce::File get_app_data_file (const juce::String& name)
{
    // The folder holds the session's bearer token and the log: nobody else may list or open it.
    const auto folder = usable_folder (sonvella_folder (user_app_data_directory()), true);
    return folder.getFullPathName().isEmpty() ? juce::File() : folder.getChildFile (name);
}

juce::File get_earlier_app_data_file (const juce::String& name)
{
    const auto folder = usable_folder (sonvella_folder (earlier_app_data_directory()), false);
    return folder.getFullPathName().isEmpty() ? juce::File() : folder.getChildFile (name);
}

void start_file_log()
{
    auto& logger = file_logger_instance();

    if (logger != nullptr)
        return;

    // Without a log file the lines go to the framework's default destination, standard error;
    // a refused folder has said why already.
    const auto file = get_app_data_file (LOG_FILE_NAME);

    if (file.getFullPathName().isEmpty())
    {
        static std::atomic<bool> reported { false };
        const auto home_problem = home_folder_problem();

        if (home_problem.isNotEmpty() && ! reported.exchange (true))
            log_line ("[boot] no usable home folder (" + home_problem + "): no log file, no stored session, "
                                                                        "no sonvella:// registration");

        return;
    }

    auto started = std::make_unique<FILE_LOGGER_T> (file, juce::String ("Sonvella v") + APP_VERSION + " log start", LOG_MAX_INITIAL_SIZE);

    if (! started->is_writing())
    {
        static std::atomic<bool> reported { false };

        if (! reported.exchange (true))
            log_line ("[boot] no log file: " + file.getFullPathName() + " cannot be written as a regular file of this user's");

        return;
    }

    {
        // A request thread may be writing a line through the logger it replaces.
        const juce::ScopedLock hold (logger_lock());
        logger.reset (started.release());
        juce::Logger::setCurrentLogger (logger.get());
    }

    log_line ("[boot] file logger -> " + file.getFullPathName());

    // Now that there is a log: why a folder variable was passed over in finding it.
    user_app_data_directory();
}

juce::String escape_log_line (const juce::String& line)
{
    // The backslash is escaped too, so every escape reads back one way: a value holding the two
    // characters "\n" cannot pass for an escaped line break. The bidirectional embeddings,
    // overrides and isolates would let a value reorder how the rest of its line shows, and the
    // marks (Arabic letter mark, left-to-right and right-to-left marks) move the neutrals and
    // digits beside them.
    const auto needs_escape = [] (juce::juce_wchar c) {
        return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == '\\' || c == 0x2028 || c == 0x2029
            || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069) || c == 0x061c || c == 0x200e
            || c == 0x200f;
    };

    // Most lines go out as they are.
    int characters = 0;
    bool plain = true;

    for (auto c : line)
    {
        plain = ! needs_escape (c) && ++characters <= MAX_LOG_LINE_CHARACTERS;

        if (! plain)
            break;
    }

    if (plain)
        return line;

    // "\xe2\x80\xa6" is an ellipsis in UTF-8.
    const auto ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
    juce::String escaped;
    int written = 0;

    for (auto c : line)
    {
        juce::String piece;

        if (! needs_escape (c))
            piece = juce::String::charToString (c);
        else if (c == '\\')
            piece = "\\\\";
        else if (c == '\n')
            piece = "\\n";
        else if (c == '\r')
            piece = "\\r";
        else if (c == '\t')
            piece = "\\t";
        else if (c < 0x100)
            piece = "\\x" + juce::String::toHexString ((int) c).paddedLeft ('0', 2);
        else
            piece = "\\u" + juce::String::toHexString ((int) c).paddedLeft ('0', 4);

        if (written + piece.length() > MAX_LOG_LINE_CHARACTERS)
            return escaped + ellipsis;

        escaped << piece;
        written += piece.length();
    }

    return escaped;
}

void log_line (const juce::String& line)
{
    const auto escaped = escape_log_line (line);
    const juce::ScopedLock hold (logger_lock());
    juce::Logger::writeToLog (escaped);
}
} // namespace sonvella
