// The one AT-SPI 2 bridge of the process (the stand-alone program, or a host with the plug-in's
// editors open), reading the process's environment.
#include "platform/accessibility/screen_reader_bridge.h"

#include "platform/accessibility/linux/atspi_bridge.h"

#include <cstdlib>

namespace sonvella
{
namespace
{
std::unique_ptr<ATSPI_BRIDGE_T>& bridge_instance()
{
    static std::unique_ptr<ATSPI_BRIDGE_T> bridge;
    return bridge;
}

// How many editors in a host hold the bridge.
int& editor_holds()
{
    static int count = 0;
    return count;
}
} // namespace

void start_screen_reader_bridge()
{
    auto& bridge = bridge_instance();

    if (bridge != nullptr)
        return;

    bridge = std::make_unique<ATSPI_BRIDGE_T> (JucePlugin_Name, [] (const char* name) {
        const char* value = std::getenv (name);
        return value == nullptr ? juce::String() : juce::String::fromUTF8 (value);
    });
    bridge->start();
}

void stop_screen_reader_bridge()
{
    bridge_instance().reset();
}

SCREEN_READER_HOLD_T::SCREEN_READER_HOLD_T (bool in_a_host)
    : holds (in_a_host)
{
    if (holds && editor_holds()++ == 0)
        start_screen_reader_bridge();
}

SCREEN_READER_HOLD_T::~SCREEN_READER_HOLD_T()
{
    if (holds && --editor_holds() == 0)
        stop_screen_reader_bridge();
}
} // namespace sonvella
