// Ordering of version texts as appcasts write them ("1.5", "1.5.1", "1.5b3", "1.2rc1"), for
// deciding whether a feed offers something newer than the running program.
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace sonvella
{
// A version text split once into the parts compare_versions orders by, for comparing one version
// with many others without splitting it again each time.
class VERSION_T
{
public:
    explicit VERSION_T (const juce::String& text);

    // As compare_versions of the two texts.
    int compare (const VERSION_T& other) const;

private:
    enum PART_E : int
    {
        PART_LETTERS = 0,
        PART_SEPARATOR = 1,
        PART_NUMBER = 2
    };

    struct PART_T
    {
        PART_E kind;
        juce::String text;
    };

    static int compare_parts (const PART_T& a, const PART_T& b);
    // What the parts from `from` on say about a text that runs on after the other has ended.
    int compare_rest (size_t from) const;

    std::vector<PART_T> parts;
};

// Negative when `a` is older than `b`, zero when they are the same version, positive when newer.
//
// Each text is split into parts: runs of digits (numbers), runs of letters (pre-release tags such
// as "b", "rc") and single separator characters (anything else: '.', '-', '_', ' ' ...). Parts
// are compared in order: numbers by value (any length, so "1.10" > "1.9" and "01" = "1"), letter
// runs alphabetically without regard to case, separators all equal to one another. Where kinds
// differ, a number is newer than a separator, and a separator newer than a letter run. When one
// text runs out first, the rest of the longer one decides: a number there makes it newer
// ("1.5.1" > "1.5"), a letter run older ("1.5b3" < "1.5"), separators alone change nothing.
int compare_versions (const juce::String& a, const juce::String& b);
} // namespace sonvella
