/*
 * Splits version texts into number, letter and separator parts, then orders two versions part by
 * part as compare_versions describes. The constructor splits the text once. compare walks the
 * parts the two texts share through compare_parts; when one text is longer, compare_rest judges
 * the parts left over.
 */
#include "platform/updates/linux/update_library/version_compare.h"

namespace sonvella
{
namespace
{
// Compares two runs of decimal digits by value, however long they are.
int compare_numbers (const juce::String& a, const juce::String& b)
{
    // Leading zeros are dropped, so a longer digit run is larger and runs of equal length compare
    // by character. For example, "010" against "9" becomes "10" against "9", lengths 2 and 1,
    // which gives 1. Runs of only zeros become empty and equal.
    const auto a_digits = a.trimCharactersAtStart ("0");
    const auto b_digits = b.trimCharactersAtStart ("0");

    if (a_digits.length() != b_digits.length())
        return a_digits.length() < b_digits.length() ? -1 : 1;

    const auto order = a_digits.compare (b_digits);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}
} // namespace

VERSION_T::VERSION_T (const juce::String& text)
{
    // Only ASCII digits count as numbers. Letters of any script count as letters, and anything
    // else is a separator.
    const auto kind_of = [] (juce::juce_wchar c) {
        if (c >= '0' && c <= '9')
            return PART_NUMBER;

        if (juce::CharacterFunctions::isLetter (c))
            return PART_LETTERS;

        return PART_SEPARATOR;
    };

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto start = p;
        const auto kind = kind_of (p.getAndAdvance());

        // Separators stand alone; digits and letters run on while the kind stays the same.
        if (kind != PART_SEPARATOR)
            while (! p.isEmpty() && kind_of (*p) == kind)
                ++p;

        // For example, "1.5b3" gives the parts 1, ., 5, b and 3.
        parts.push_back ({ kind, juce::String (start, p) });
    }
}

int VERSION_T::compare_parts (const PART_T& a, const PART_T& b)
{
    // The enum values give the order across kinds: letters 0, then separator 1, then number 2.
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;

    switch (a.kind)
    {
        case PART_NUMBER:
            return compare_numbers (a.text, b.text);

        case PART_LETTERS:
        {
            const auto order = a.text.compareIgnoreCase (b.text);
            return order < 0 ? -1 : (order > 0 ? 1 : 0);
        }

        case PART_SEPARATOR:
            return 0;
    }

    return 0;
}

int VERSION_T::compare_rest (size_t from) const
{
    for (auto i = from; i < parts.size(); ++i)
    {
        switch (parts[i].kind)
        {
            // The first part that is not a separator decides. "1.5.1" against "1.5" leaves "." and
            // "1", so the result is 1.
            case PART_NUMBER: return 1;
            case PART_LETTERS: return -1;
            case PART_SEPARATOR: break;
        }
    }

    return 0;
}

int VERSION_T::compare (const VERSION_T& other) const
{
    const auto common = std::min (parts.size(), other.parts.size());

    for (size_t i = 0; i < common; ++i)
        if (const auto order = compare_parts (parts[i], other.parts[i]); order != 0)
            return order;

    if (parts.size() > common)
        return compare_rest (common);

    if (other.parts.size() > common)
        return -other.compare_rest (common);

    return 0;
}

int compare_versions (const juce::String& a, const juce::String& b)
{
    return VERSION_T (a).compare (VERSION_T (b));
}
} // namespace sonvella
