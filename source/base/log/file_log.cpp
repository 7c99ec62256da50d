#include "base/log/file_log.h"

#include "base/app_constants.h"
#include "base/files/home_folder.h"
#include "base/files/private_file.h"
#include "base/process_instances.h"

#include <atomic>

namespace sonvella
{
namespace
{
constexpr juce::int64 LOG_MAX_INITIAL_SIZE = 131072;
} // namespace

// Stops being JUCE's current logger before it is deleted, so no line reaches a dead logger.
template <>
void INSTANCE_DELETER_T<juce::FileLogger>::operator() (juce::FileLogger* logger) const
{
    const juce::ScopedLock hold (logger_lock());

    if (juce::Logger::getCurrentLogger() == logger)
        juce::Logger::setCurrentLogger (nullptr);

    delete logger;
}

juce::File get_app_data_folder()
{
    const auto app_data = user_app_data_directory();

    if (app_data.getFullPathName().isEmpty())
        return {};

    return app_data.getChildFile ("Sonvella");
}

juce::File get_app_data_file (const juce::String& name)
{
    const auto folder = get_app_data_folder();

    if (folder.getFullPathName().isEmpty())
        return {};

    // The folder holds the session's bearer token and the log: nobody else may list or open it.
    create_private_folder (folder);
    return folder.getChildFile (name);
}

juce::File get_earlier_app_data_file (const juce::String& name)
{
    const auto earlier = earlier_app_data_directory();

    if (earlier.getFullPathName().isEmpty())
        return {};

    return earlier.getChildFile ("Sonvella").getChildFile (name);
}

void start_file_log()
{
    auto& logger = file_logger_instance();

    if (logger != nullptr)
        return;

    const auto file = get_app_data_file ("sonvella.log");

    if (file.getFullPathName().isEmpty())
    {
        static std::atomic<bool> reported { false };

        if (! reported.exchange (true))
            log_line ("[boot] no usable home folder (" + home_folder_problem() + "): no log file, no stored session, "
                                                                                 "no sonvella:// registration");

        return;
    }

    // Created private before the logger opens it. JUCE rewrites a log it cuts to its last
    // 128 KiB through a new file, so the mode is set again afterwards.
    make_file_private (file);
    logger.reset (new juce::FileLogger (file,
                                        juce::String ("Sonvella v") + APP_VERSION + " log start",
                                        LOG_MAX_INITIAL_SIZE));
    make_file_private (file);

    {
        // A request thread may be writing a line through the logger it replaces.
        const juce::ScopedLock hold (logger_lock());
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
