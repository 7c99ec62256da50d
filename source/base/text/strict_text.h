// The one door through which bytes from outside the program (reply bodies, the appcast, stored
// files, the command line, links) become text: only well-formed UTF-8 without NUL bytes is taken.
// juce::String decodes malformed UTF-8 leniently and not always the same way (counting characters
// and reading them can disagree), so such bytes must never reach it.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>
#include <string>

namespace sonvella
{
// True when `num_bytes` bytes at `data` are well-formed UTF-8 (shortest forms only, no
// surrogates, nothing above U+10FFFF) and hold no NUL byte. No bytes at all are valid.
bool is_strict_utf8 (const void* data, size_t num_bytes) noexcept;

// The bytes as text when is_strict_utf8 allows them; nothing otherwise.
std::optional<juce::String> strict_utf8_text (const void* data, size_t num_bytes);
std::optional<juce::String> strict_utf8_text (const juce::MemoryBlock& bytes);

// How many bytes the text holds, up to its terminator, whatever they are. Unlike
// juce::String::getNumBytesAsUTF8 it never reads the bytes as characters, so it is the size to
// check a text by when the text may not be UTF-8.
size_t raw_size_of (const juce::String& text) noexcept;

// True when the text's own UTF-8 bytes (all raw_size_of of them) pass is_strict_utf8: a check for
// text that was made elsewhere (a wide-character command line, a value decoded from percent
// escapes, bytes the framework turned into text without a check).
bool is_strict_text (const juce::String& text) noexcept;

// The bytes with every ill-formed sequence (as is_strict_utf8 judges them) replaced by U+FFFD and
// every other byte kept: for text that must go where only UTF-8 may, whatever it holds.
std::string valid_utf8_of (const char* data, size_t num_bytes);

// The reason readers append after ": " when bytes fail the check.
inline constexpr const char* NOT_STRICT_UTF8 = "not UTF-8 text";
} // namespace sonvella
