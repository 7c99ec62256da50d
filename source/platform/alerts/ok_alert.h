// The program's alert boxes: an icon, a title, a message and one "OK" button. Their texts are
// written by the flows and menus that show them.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace sonvella
{
juce::MessageBoxOptions ok_alert_options (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message);
} // namespace sonvella
