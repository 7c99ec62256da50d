// JUCE serves Windows screen readers through UI Automation itself.
#include "platform/accessibility/screen_reader_bridge.h"

namespace sonvella
{
void start_screen_reader_bridge() {}
void stop_screen_reader_bridge() {}
} // namespace sonvella
