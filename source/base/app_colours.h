// The program's background colour, used by the editor, the stand-alone window and JUCE's
// default look-and-feel.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace sonvella
{
inline const juce::Colour APP_BACKGROUND_COLOUR { 0xff111418 };
} // namespace sonvella
