/*
 * Derives screen-reader words from node trees and control names; nothing here looks at components.
 */
#include "view/controls/node_labels.h"

namespace sonvella
{
namespace
{
bool has_letter_or_digit (const juce::String& text)
{
    // Tells a worded outline name from a bare symbol: one letter or digit anywhere is enough.
    for (auto character : text)
        if (juce::CharacterFunctions::isLetterOrDigit (character))
            return true;

    return false;
}

void add_visible_text (const FIGMA_NODE_T& node, juce::StringArray& texts)
{
    const auto text = readable_text (node);

    if (text.isNotEmpty())
        texts.add (text);

    for (const auto& child : node.children)
        add_visible_text (child, texts);
}
} // namespace

juce::String readable_text (const FIGMA_NODE_T& node)
{
    if (node.type != "TEXT")
        return {};

    if (node.characters.isNotEmpty())
        return node.characters.trim();

    const auto outlined = node.has_icon && node.svg_path.isNotEmpty();
    // An outlined text with an empty name, or a name of only symbols, reads as nothing.
    return outlined && has_letter_or_digit (node.name) ? node.name.trim() : juce::String();
}

juce::String visible_text (const FIGMA_NODE_T& node)
{
    juce::StringArray texts;
    add_visible_text (node, texts);
    return texts.joinIntoString (" ");
}

juce::String control_label (const juce::String& control_name)
{
    const auto words = control_name.replaceCharacter ('_', ' ').trim();
    // Trimming first keeps a leading underscore from leaving a blank capital: "_mute_all" gives
    // "Mute all"; an empty name gives "".
    return words.substring (0, 1).toUpperCase() + words.substring (1);
}
} // namespace sonvella
