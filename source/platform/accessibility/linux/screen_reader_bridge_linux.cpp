// The one AT-SPI 2 bridge of the stand-alone program, reading the process's environment.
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
} // namespace sonvella
