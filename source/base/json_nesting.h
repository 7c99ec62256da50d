// A cheap guard for JSON text that comes from outside (the design document, backend replies, the
// stored session). juce::JSON::parse recurses once per nested array or object without any limit,
// so a text of 100,000 "[" overflows the stack; check the text with json_nesting_within before
// handing it to juce::JSON::parse and treat a text that fails the check as unreadable JSON.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace sonvella
{
// The deepest nesting of arrays and objects that the program reads. juce::JSON::parse takes about
// 170 bytes of stack per level in a release build (measured on Linux: 88 kB for 512 nested
// arrays; the deepest design text parse_figma_json accepts, read, walked and released, 96 kB), so
// 512 levels stay far below the 1 MB default stack of a Windows thread and the 8 MB of a Linux
// one, with room for debug builds' larger frames and for the readers that walk the parsed value
// recursively (juce::JSON::toString, the value's release, the design parser). The design
// document nests 10 levels deep, backend replies a few.
constexpr int MAX_JSON_NESTING = 512;

// True when no array or object in `text` lies more than `max_depth` levels deep ("[]" and "{}"
// are one level, a scalar none). Counts '[' and '{' outside string literals, quoted with '"' or
// '\'' as juce::JSON accepts both, with backslash escapes; stops at the first NUL, as the JSON
// reader does. Brackets are not checked for balance or kind (that is the reader's job): every
// opening bracket counts, every closing one ends a level, so the count is never lower than the
// recursion depth that juce::JSON::parse reaches on the same text. One pass, no allocation.
bool json_nesting_within (const juce::String& text, int max_depth = MAX_JSON_NESTING) noexcept;

// The same check on raw UTF-8 bytes: at most `num_bytes` bytes, stopping early at a NUL byte.
bool json_nesting_within (const char* utf8, size_t num_bytes, int max_depth = MAX_JSON_NESTING) noexcept;

// The reason text that readers append after ": " when a text fails the check, for example
// "nesting deeper than 512 levels of arrays and objects".
juce::String json_nesting_failure (int max_depth = MAX_JSON_NESTING);
} // namespace sonvella
