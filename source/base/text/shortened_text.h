// Cutting text that came from outside (a reply's message, a feed's title or address) to what a
// window, an alert or a log line can sensibly show.
#pragma once

#include <juce_core/juce_core.h>

namespace sonvella
{
// `text` itself when it has at most `max_characters` characters; otherwise its first
// `max_characters` characters, trailing blanks removed, followed by an ellipsis (U+2026).
juce::String shortened (const juce::String& text, int max_characters);
} // namespace sonvella
