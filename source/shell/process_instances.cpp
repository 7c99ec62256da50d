#include "shell/process_instances.h"

namespace sonvella
{
namespace
{
// Declared in the order updater, URL-scheme handler, file logger: static destruction releases
// the file logger first.
FILE_LOGGER_PTR_T file_logger;
} // namespace

juce::CriticalSection& logger_lock()
{
    static auto* const lock = new juce::CriticalSection();
    return *lock;
}

void FILE_LOGGER_DELETER_T::operator() (juce::FileLogger* logger) const
{
    const juce::ScopedLock hold (logger_lock());

    if (juce::Logger::getCurrentLogger() == logger)
        juce::Logger::setCurrentLogger (nullptr);

    delete logger;
}

FILE_LOGGER_PTR_T& file_logger_instance()
{
    return file_logger;
}
} // namespace sonvella
