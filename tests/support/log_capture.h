// Records the lines written through juce::Logger while it lives: it makes itself JUCE's current
// logger on construction and puts the previous logger back on destruction. Lines may arrive
// from any thread, also from a request an earlier test started: the logger is swapped under the
// lock every line is written under.
//
//     sonvella::test::LOG_CAPTURE_T log;
//     run_something();
//     EXPECT_EQ (log.count_starting_with ("[figma_parser] "), 1);
#pragma once

#include "base/process_instances.h"

#include <juce_core/juce_core.h>

namespace sonvella::test
{
class LOG_CAPTURE_T final : public juce::Logger
{
public:
    LOG_CAPTURE_T()
    {
        const juce::ScopedLock hold (logger_lock());
        previous = juce::Logger::getCurrentLogger();
        juce::Logger::setCurrentLogger (this);
    }

    ~LOG_CAPTURE_T() override
    {
        // Put back whatever was there before, unless another logger has taken over since.
        const juce::ScopedLock hold (logger_lock());

        if (juce::Logger::getCurrentLogger() == this)
            juce::Logger::setCurrentLogger (previous);
    }

    LOG_CAPTURE_T (const LOG_CAPTURE_T&) = delete;
    LOG_CAPTURE_T& operator= (const LOG_CAPTURE_T&) = delete;

    // Every line so far, in the order written.
    juce::StringArray lines() const
    {
        const juce::ScopedLock hold (lock);
        return recorded;
    }

    // The lines that start with `prefix` (case-sensitive), in order.
    juce::StringArray lines_starting_with (const juce::String& prefix) const
    {
        juce::StringArray matching;

        for (const auto& line : lines())
            if (line.startsWith (prefix))
                matching.add (line);

        return matching;
    }

    int count_starting_with (const juce::String& prefix) const { return lines_starting_with (prefix).size(); }

    void clear()
    {
        const juce::ScopedLock hold (lock);
        recorded.clear();
    }

protected:
    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock hold (lock);
        recorded.add (message);
    }

private:
    juce::Logger* previous = nullptr;
    juce::CriticalSection lock;
    juce::StringArray recorded;
};
} // namespace sonvella::test
