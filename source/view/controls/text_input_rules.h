// What the design's text fields take: well-formed text only (a paste of malformed bytes is
// refused whole), of the field's characters and within its length, whether typed, pasted or set
// by a screen reader (the framework passes all of these through an editor's input filter). The
// number box's editor takes digits, "." and "-", 8 characters; the "code" input 6 digits; the
// "email" input 320 bytes, what a stored session keeps; any other input 1 KiB.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>

namespace sonvella
{
struct TEXT_INPUT_RULES_T
{
    // 0: no limit of that kind.
    int max_characters = 0;
    size_t max_bytes = 0;
    // Empty: any character.
    juce::String allowed_characters;

    // Whether a whole text keeps the rules.
    bool allows (const juce::String& text) const;
};

TEXT_INPUT_RULES_T number_box_rules();
TEXT_INPUT_RULES_T text_input_rules (const juce::String& control_name);

// An editor's input filter that keeps the rules: of new text it takes the allowed characters, as
// many as fit beside the text that stays, and nothing of text that is not well-formed.
class TEXT_INPUT_FILTER_T final : public juce::TextEditor::InputFilter
{
public:
    explicit TEXT_INPUT_FILTER_T (TEXT_INPUT_RULES_T rules);

    juce::String filterNewText (juce::TextEditor& editor, const juce::String& new_input) override;

private:
    const TEXT_INPUT_RULES_T rules;
};
} // namespace sonvella
