#include "backend/auth/session_file_notice.h"

#include <juce_events/juce_events.h>

namespace sonvella
{
// Looks at the file four times a second instead of waiting for the system's notice: each look is
// an open, a read of a few hundred bytes and a close, whether anything changed or not.
struct SESSION_FILE_NOTICE_T::WATCH_T final : private juce::Timer
{
    static constexpr int LOOK_INTERVAL_MS = 250;

    explicit WATCH_T (std::function<void()> on_look)
        : changed (std::move (on_look))
    {
        startTimer (LOOK_INTERVAL_MS);
    }

    ~WATCH_T() override { stopTimer(); }

    void timerCallback() override { changed(); }

    const std::function<void()> changed;
};

SESSION_FILE_NOTICE_T::SESSION_FILE_NOTICE_T (const juce::File&, std::function<void()> changed)
    : watch (std::make_unique<WATCH_T> (std::move (changed)))
{
}

SESSION_FILE_NOTICE_T::~SESSION_FILE_NOTICE_T() = default;
} // namespace sonvella
