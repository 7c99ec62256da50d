// Handing an address that has already been checked to the system's browser, in the way of each
// platform (platform/linux, platform/windows).
#pragma once

#include <juce_core/juce_core.h>

namespace sonvella
{
// Asks the browser to open `url` without passing it through a shell; returns whether it was asked.
bool launch_browser (const juce::String& url);
} // namespace sonvella
