#include "platform/updates/linux/update_library/version_compare.h"

#include <vector>

namespace sonvella
{
namespace
{
enum VERSION_PART_E : int
{
    PART_LETTERS = 0,
    PART_SEPARATOR = 1,
    PART_NUMBER = 2
};

struct VERSION_PART_T
{
    VERSION_PART_E kind;
    juce::String text;
};

VERSION_PART_E kind_of (juce::juce_wchar c)
{
    if (c >= '0' && c <= '9')
        return PART_NUMBER;

    if (juce::CharacterFunctions::isLetter (c))
        return PART_LETTERS;

    return PART_SEPARATOR;
}

std::vector<VERSION_PART_T> split_version (const juce::String& version)
{
    std::vector<VERSION_PART_T> parts;

    for (auto p = version.getCharPointer(); ! p.isEmpty();)
    {
        const auto start = p;
        const auto kind = kind_of (p.getAndAdvance());

        // Separators stand alone; digits and letters run on while the kind stays the same.
        if (kind != PART_SEPARATOR)
            while (! p.isEmpty() && kind_of (*p) == kind)
                ++p;

        parts.push_back ({ kind, juce::String (start, p) });
    }

    return parts;
}

// Compares two runs of decimal digits by value, however long they are.
int compare_numbers (const juce::String& a, const juce::String& b)
{
    const auto a_digits = a.trimCharactersAtStart ("0");
    const auto b_digits = b.trimCharactersAtStart ("0");

    if (a_digits.length() != b_digits.length())
        return a_digits.length() < b_digits.length() ? -1 : 1;

    const auto order = a_digits.compare (b_digits);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int compare_parts (const VERSION_PART_T& a, const VERSION_PART_T& b)
{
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

// What the parts left over at the end of the longer text say about it: +1 newer, -1 older.
int compare_rest (const std::vector<VERSION_PART_T>& parts, size_t from)
{
    for (auto i = from; i < parts.size(); ++i)
    {
        switch (parts[i].kind)
        {
            case PART_NUMBER:    return 1;
            case PART_LETTERS:   return -1;
            case PART_SEPARATOR: break;
        }
    }

    return 0;
}
} // namespace

int compare_versions (const juce::String& a, const juce::String& b)
{
    const auto a_parts = split_version (a);
    const auto b_parts = split_version (b);
    const auto common = std::min (a_parts.size(), b_parts.size());

    for (size_t i = 0; i < common; ++i)
        if (const auto order = compare_parts (a_parts[i], b_parts[i]); order != 0)
            return order;

    if (a_parts.size() > common)
        return compare_rest (a_parts, common);

    if (b_parts.size() > common)
        return -compare_rest (b_parts, common);

    return 0;
}
} // namespace sonvella
