// The two look-ups of a table of names indexed by value, which the view states and the triggers
// share: a value's name, and the value of a name.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace sonvella
{
// The name at `index`, "unknown" for any index outside the table.
template <std::size_t COUNT>
juce::String name_at (const char* const (&names)[COUNT], int32_t index)
{
    if (index < 0 || static_cast<std::size_t> (index) >= COUNT)
        return "unknown";

    return names[index];
}

// The index of the name equal to the text exactly (case-sensitive), as an ENUM_T, or nothing.
template <typename ENUM_T, std::size_t COUNT>
std::optional<ENUM_T> index_of (const char* const (&names)[COUNT], const juce::String& name)
{
    for (std::size_t index = 0; index < COUNT; ++index)
        if (name == names[index])
            return static_cast<ENUM_T> (index);

    return std::nullopt;
}
} // namespace sonvella
