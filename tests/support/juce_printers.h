// How GoogleTest prints JUCE values in failure messages: texts as text rather than as bytes.
#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace juce
{
inline void PrintTo (const StringArray& texts, std::ostream* out)
{
    *out << "{ \"" << texts.joinIntoString ("\", \"").toStdString() << "\" }";
}
} // namespace juce
