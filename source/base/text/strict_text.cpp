#include "base/text/strict_text.h"

#include <utf8/checked.h>
#include <utf8/core.h>

#include <iterator>

#include <cstring>

namespace sonvella
{
bool is_strict_utf8 (const void* data, size_t num_bytes) noexcept
{
    if (num_bytes == 0)
        return true;

    if (data == nullptr)
        return false;

    const auto* begin = static_cast<const char*> (data);
    const auto* end = begin + num_bytes;

    // utfcpp's check refuses overlong forms, surrogates, code points above U+10FFFF, stray
    // continuation bytes and sequences cut short; NUL is valid UTF-8 but never valid text here.
    return std::memchr (begin, 0, num_bytes) == nullptr && utf8::find_invalid (begin, end) == end;
}

std::optional<juce::String> strict_utf8_text (const void* data, size_t num_bytes)
{
    if (! is_strict_utf8 (data, num_bytes))
        return std::nullopt;

    if (num_bytes == 0)
        return juce::String();

    const auto* begin = static_cast<const char*> (data);
    return juce::String (juce::CharPointer_UTF8 (begin), juce::CharPointer_UTF8 (begin + num_bytes));
}

std::optional<juce::String> strict_utf8_text (const juce::MemoryBlock& bytes)
{
    return strict_utf8_text (bytes.getData(), bytes.getSize());
}

size_t raw_size_of (const juce::String& text) noexcept
{
    // The bytes as stored, up to the terminator. getNumBytesAsUTF8 counts the bytes of the
    // characters the framework decodes instead, which for malformed bytes is another number: a
    // check over that many bytes would leave some of the text unchecked.
    return std::strlen (text.toRawUTF8());
}

bool is_strict_text (const juce::String& text) noexcept
{
    return is_strict_utf8 (text.toRawUTF8(), raw_size_of (text));
}

std::string valid_utf8_of (const char* data, size_t num_bytes)
{
    std::string valid;

    if (data == nullptr || num_bytes == 0)
        return valid;

    valid.reserve (num_bytes);
    utf8::replace_invalid (data, data + num_bytes, std::back_inserter (valid));
    return valid;
}
} // namespace sonvella
