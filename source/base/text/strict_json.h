// Reading JSON text that comes from outside the program (backend replies, the stored session, the
// design document). juce::JSON::parse is lenient and recursive: it reads text that is not JSON in
// ways no guard can predict, and it recurses once per nested array or object without a limit. So
// every text is first checked by a strict, non-recursive parser (nlohmann's SAX interface, which
// keeps its own stack) that also counts the nesting; only strict JSON within the limit reaches
// juce::JSON::parse, so what it builds is exactly as deep as what was counted.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace sonvella
{
// The deepest nesting of arrays and objects that the program reads. juce::JSON::parse takes about
// 170 bytes of stack per level in a release build (88 kB for 512 nested arrays on Linux), so 512
// levels stay far below the 1 MB default stack of a Windows thread and the 8 MB of a Linux one,
// with room for debug builds' larger frames and for the readers that walk the parsed value
// recursively (juce::JSON::toString, the value's release, the design parser). The design document
// nests 10 levels deep, backend replies a few.
constexpr int MAX_JSON_NESTING = 512;

// Ok when `num_bytes` bytes at `utf8` are one strict JSON value (RFC 8259: no comments, no single
// quotes, no trailing text) in UTF-8 without NUL, with no array or object more than `max_depth`
// levels deep ("[]" and "{}" are one level), no string holding U+0000 and no number that
// juce::JSON's reader cannot hold (an integer part beyond the 64-bit signed range, an exponent of
// more than nine digits) or reads as another value (its decimal reader keeps 18 significant
// digits and judges the range by the written exponent alone: "0.0000000000000000000001" reads as
// 0, "0.00001e310" as infinity). Otherwise a failure whose message says what was wrong. One pass;
// the text is never echoed beyond the parser's own short excerpt of the offending token.
juce::Result check_strict_json (const void* utf8, size_t num_bytes, int max_depth = MAX_JSON_NESTING);

// check_strict_json on the text's UTF-8 bytes, then juce::JSON::parse. `result` is void when
// either fails; the failure carries the message of whichever refused the text.
juce::Result parse_strict_json (const juce::String& text, juce::var& result, int max_depth = MAX_JSON_NESTING);

// The same on raw bytes from outside: bytes that are not UTF-8 text never become a juce::String.
juce::Result parse_strict_json (const void* utf8, size_t num_bytes, juce::var& result, int max_depth = MAX_JSON_NESTING);

// The failure message of a text nested deeper than `max_depth`, for example
// "nesting deeper than 512 levels of arrays and objects".
juce::String json_nesting_failure (int max_depth = MAX_JSON_NESTING);
} // namespace sonvella
