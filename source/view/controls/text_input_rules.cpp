/*
 * Checks whole texts against a field's rules and trims new editor input to fit them, so the field
 * never holds more than its limits.
 */
#include "view/controls/text_input_rules.h"

#include "backend/auth/auth_session.h"
#include "base/text/strict_text.h"

#include <limits>

namespace sonvella
{
namespace
{
constexpr size_t OTHER_INPUT_MAX_BYTES = 1024;

size_t bytes_of (const juce::String& text)
{
    return raw_size_of (text);
}
} // namespace

bool TEXT_INPUT_RULES_T::allows (const juce::String& text) const
{
    // All four tests must pass; a rule left at 0, or an empty character set, lets every text
    // through that test.
    return is_strict_text (text) && (allowed_characters.isEmpty() || text.containsOnly (allowed_characters))
        && (max_characters <= 0 || text.length() <= max_characters) && (max_bytes == 0 || bytes_of (text) <= max_bytes);
}

TEXT_INPUT_RULES_T number_box_rules()
{
    return { 8, 0, "0123456789.-" };
}

TEXT_INPUT_RULES_T text_input_rules (const juce::String& control_name)
{
    if (control_name == "code")
        return { 6, 0, "0123456789" };

    if (control_name == "email")
        return { 0, MAX_STORED_EMAIL_BYTES, {} };

    return { 0, OTHER_INPUT_MAX_BYTES, {} };
}

TEXT_INPUT_FILTER_T::TEXT_INPUT_FILTER_T (TEXT_INPUT_RULES_T rules_to_keep)
    : rules (std::move (rules_to_keep))
{
}

juce::String TEXT_INPUT_FILTER_T::filterNewText (juce::TextEditor& editor, const juce::String& new_input)
{
    if (! is_strict_text (new_input))
        return {};

    // Disallowed characters are dropped, not refused: pasting "1a2" into the code input keeps
    // "12".
    const auto input = rules.allowed_characters.isEmpty() ? new_input : new_input.retainCharacters (rules.allowed_characters);

    // What the new text may add to the text outside the selection, which it replaces.
    const auto selection = editor.getHighlightedRegion();
    auto room_characters = std::numeric_limits<int>::max();
    auto room_bytes = std::numeric_limits<size_t>::max();

    if (rules.max_characters > 0)
        room_characters = juce::jmax (0, rules.max_characters - (editor.getTotalNumChars() - selection.getLength()));

    if (rules.max_bytes > 0)
    {
        const auto staying = bytes_of (editor.getText()) - bytes_of (editor.getHighlightedText());
        // Checked before subtracting because size_t cannot go negative; a field already at or over
        // its byte limit gets room 0.
        room_bytes = staying < rules.max_bytes ? rules.max_bytes - staying : 0;
    }

    // Whole characters, up to whichever room ends first: one pass over what is taken.
    const auto start = input.getCharPointer();
    auto end = start;
    int characters = 0;
    size_t bytes = 0;

    while (! end.isEmpty() && characters < room_characters)
    {
        auto next = end;
        ++next;
        const auto size = (size_t) (next.getAddress() - end.getAddress());

        // A character that would cross the byte room ends the take, so a multi-byte character is
        // never cut in half.
        if (size > room_bytes - bytes)
            break;

        bytes += size;
        ++characters;
        end = next;
    }

    return juce::String (start, end);
}
} // namespace sonvella
