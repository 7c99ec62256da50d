// JUCE serves Windows screen readers through UI Automation itself.
#include "platform/accessibility/screen_reader_bridge.h"

namespace sonvella
{
void start_screen_reader_bridge() {}
void stop_screen_reader_bridge() {}

SCREEN_READER_HOLD_T::SCREEN_READER_HOLD_T (bool)
    : holds (false)
{
}
SCREEN_READER_HOLD_T::~SCREEN_READER_HOLD_T() = default;
} // namespace sonvella
