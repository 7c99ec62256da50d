// Screen readers' view of the program where JUCE offers none of its own: on Linux the accessibility
// tree goes onto the AT-SPI 2 bus; on Windows JUCE serves UI Automation itself and this does nothing.
// Started and stopped on the message thread: by the stand-alone start-up and shut-down, and in a
// plug-in host by the editors that hold it.
#pragma once

namespace sonvella
{
void start_screen_reader_bridge();
void stop_screen_reader_bridge();

// Held by each of a plug-in's editors open in a host: the first one starts the bridge in the host's
// process, where the program is an application of its own on the accessibility bus and each editor
// a window of it; the last one to close stops it. Holds nothing when `in_a_host` is false (the
// stand-alone program's start-up holds the bridge there).
class SCREEN_READER_HOLD_T
{
public:
    explicit SCREEN_READER_HOLD_T (bool in_a_host);
    ~SCREEN_READER_HOLD_T();

    SCREEN_READER_HOLD_T (const SCREEN_READER_HOLD_T&) = delete;
    SCREEN_READER_HOLD_T& operator= (const SCREEN_READER_HOLD_T&) = delete;

private:
    bool holds;
};
} // namespace sonvella
