// The process-wide single instances of the stand-alone program. They are released at process
// exit in the reverse order of their declaration in process_instances.cpp.
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace sonvella
{
// Stops being JUCE's current logger before it is deleted, so no line reaches a dead logger.
struct FILE_LOGGER_DELETER_T
{
    void operator() (juce::FileLogger* logger) const;
};

using FILE_LOGGER_PTR_T = std::unique_ptr<juce::FileLogger, FILE_LOGGER_DELETER_T>;

FILE_LOGGER_PTR_T& file_logger_instance();

// Held while a line goes through JUCE's current logger and while the file logger is released, so
// a request thread that still writes a line during process exit never reaches a deleted logger.
// It is never destroyed itself.
juce::CriticalSection& logger_lock();
} // namespace sonvella
