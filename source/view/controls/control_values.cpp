/*
 * Stateless rules that turn node text, wheel steps and edits into the values the controls show and
 * report, shared by the renderer and its accessibility values.
 */
#include "view/controls/control_values.h"

#include <cmath>

namespace sonvella
{
namespace
{
// Beyond this magnitude a double no longer fits a 64-bit integer.
constexpr double LARGEST_WHOLE_FOR_INT64 = 9.0e18;
} // namespace

juce::String first_text_in_subtree (const FIGMA_NODE_T& node)
{
    if (node.type == "TEXT" && node.characters.isNotEmpty())
        return node.characters;

    for (const auto& child : node.children)
    {
        auto text = first_text_in_subtree (child);

        if (text.isNotEmpty())
            return text;
    }

    return {};
}

double step_number_value (const juce::String& base_text, int direction)
{
    return std::round (base_text.getDoubleValue() + static_cast<double> (direction));
}

juce::String integer_text (double whole_number)
{
    // Inside this range a whole double casts exactly, so 121.0 gives "121"; larger magnitudes
    // print with no decimals.
    if (std::abs (whole_number) < LARGEST_WHOLE_FOR_INT64)
        return juce::String (static_cast<juce::int64> (whole_number));

    return juce::String (whole_number, 0, false);
}

juce::var committed_number_value (const juce::String& text)
{
    const auto number = text.getDoubleValue();

    if (text == juce::String (number))
        return number;

    // A whole text such as "120" passes through its int64 form; "007" reads as 7 but matches
    // neither form and stays text.
    if (std::abs (number) < LARGEST_WHOLE_FOR_INT64 && text == juce::String (static_cast<juce::int64> (number)))
        return number;

    return text;
}

int wrap_dropdown_index (int option_count, int selected_index, int direction)
{
    jassert (option_count > 0);
    const auto step = selected_index < 0 ? direction : direction + selected_index;
    // Adding option_count before the last % keeps a negative remainder out: 3 options, index 0,
    // direction -1 gives step -1 and (3 - 1) % 3 = 2.
    return (option_count + step % option_count) % option_count;
}

juce::var make_selection_value (const juce::String& option, int index)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("value", option);
    object->setProperty ("index", index);
    return juce::var (object.release());
}
} // namespace sonvella
