// Screen readers' view of the program where JUCE offers none of its own: on Linux the accessibility
// tree goes onto the AT-SPI 2 bus; on Windows JUCE serves UI Automation itself and this does nothing.
// Started and stopped on the message thread by the stand-alone start-up and shut-down.
#pragma once

namespace sonvella
{
void start_screen_reader_bridge();
void stop_screen_reader_bridge();
} // namespace sonvella
