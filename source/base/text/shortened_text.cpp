#include "base/text/shortened_text.h"

#include <cstring>

namespace sonvella
{
juce::String shortened (const juce::String& text, int max_characters)
{
    // The cut walks the text's own bytes: text the framework made from bytes nobody checked keeps
    // them as they came, and its own character walk can then step past their end.
    const auto* bytes = text.toRawUTF8();
    const auto size = std::strlen (bytes);
    size_t cut = 0;
    int characters = 0;

    for (; cut < size; ++cut)
        if ((static_cast<unsigned char> (bytes[cut]) & 0xc0) != 0x80 && characters++ == max_characters)
            break;

    if (cut == size)
        return text;

    while (cut > 0 && (bytes[cut - 1] == ' ' || bytes[cut - 1] == '\t' || bytes[cut - 1] == '\n' || bytes[cut - 1] == '\r'))
        --cut;

    return juce::String (juce::CharPointer_UTF8 (bytes), juce::CharPointer_UTF8 (bytes + cut))
        + juce::String::fromUTF8 ("\xe2\x80\xa6");
}
} // namespace sonvella
