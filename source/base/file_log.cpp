/*
 * Opens the process-wide diagnostic log file and routes JUCE's logging to it. Writing a line and
 * tearing the logger down both take logger_lock, so no line is written to a logger that is being
 * deleted.
 */
#include "base/file_log.h"

#include "base/app_constants.h"
#include "base/process_instances.h"

namespace sonvella
{
namespace
{
// 128 KiB: a log left from an earlier run that is larger than this is trimmed when the logger
// opens it, and its most recent part is kept.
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
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Sonvella");
}

juce::File get_app_data_file (const juce::String& name)
{
    const auto folder = get_app_data_folder();
    folder.createDirectory();
    return folder.getChildFile (name);
}

void start_file_log()
{
    auto& logger = file_logger_instance();

    // A logger already held means the log has started, so the file is not opened a second time.
    if (logger != nullptr)
        return;

    const auto file = get_app_data_file ("sonvella.log");

    logger.reset (new juce::FileLogger (file,
                                        juce::String ("Sonvella v") + APP_VERSION + " log start",
                                        LOG_MAX_INITIAL_SIZE));
    juce::Logger::setCurrentLogger (logger.get());
    log_line ("[boot] file logger -> " + file.getFullPathName());
}

void log_line (const juce::String& line)
{
    // This is the same lock the deleter holds, so the current logger cannot be deleted while this
    // line is being written.
    const juce::ScopedLock hold (logger_lock());
    juce::Logger::writeToLog (line);
}
} // namespace sonvella
