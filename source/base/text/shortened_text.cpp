#include "base/text/shortened_text.h"

namespace sonvella
{
juce::String shortened (const juce::String& text, int max_characters)
{
    if (text.length() <= max_characters)
        return text;

    return text.substring (0, max_characters).trimEnd() + juce::String::fromUTF8 ("\xe2\x80\xa6");
}
} // namespace sonvella
