/*
 * Checks only the shape of a PEM public-key block, with no cryptography. The text is trimmed, then
 * its header and footer are matched. The lines between them are joined into one base64 string,
 * which is held to the standard alphabet with padding only at the end. The decoded bytes must
 * begin with 0x30.
 */
#include "platform/updates/linux/update_library/pem_key.h"

namespace sonvella
{
namespace
{
constexpr const char* PEM_BEGIN = "-----BEGIN PUBLIC KEY-----";
constexpr const char* PEM_END = "-----END PUBLIC KEY-----";

bool is_base64_char (juce::juce_wchar c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// The body with its line breaks and blanks taken out, or empty when it holds anything else.
juce::String base64_body (const juce::String& body)
{
    juce::String joined;
    joined.preallocateBytes ((size_t) body.getNumBytesAsUTF8());
    // Once a "=" has been seen, any later non-blank character other than "=" ends the check.
    int padding = 0;

    for (auto p = body.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (juce::CharacterFunctions::isWhitespace (c))
            continue;

        // Padding is kept in joined, so it counts towards the multiple-of-four length.
        if (c == '=')
            ++padding;
        else if (padding > 0 || ! is_base64_char (c))
            return {}; // a character after the padding, or one outside the alphabet

        joined << juce::String::charToString (c);
    }

    // "abcd" passes. "abc" fails on length, and "a===" fails with three padding characters.
    if (padding > 2 || joined.length() % 4 != 0)
        return {};

    return joined;
}
} // namespace

bool is_pem_public_key (const char* text)
{
    if (text == nullptr)
        return false;

    // Trimming lets surrounding blanks through; any other text before the header or after the
    // footer fails the next test.
    const auto pem = juce::String::fromUTF8 (text).trim();

    if (! pem.startsWith (PEM_BEGIN) || ! pem.endsWith (PEM_END))
        return false;

    const auto begin_length = juce::String (PEM_BEGIN).length();
    const auto end_length = juce::String (PEM_END).length();

    // In "-----BEGIN PUBLIC KEY-----END PUBLIC KEY-----" the dashes are shared, so both ends match
    // yet the text is shorter than the two together. Without this check, the body's end would fall
    // before its start.
    if (pem.length() < begin_length + end_length)
        return false;

    const auto body = base64_body (pem.substring (begin_length, pem.length() - end_length));

    if (body.isEmpty())
        return false;

    juce::MemoryOutputStream decoded;

    // The decoder must succeed and yield at least one byte before byte 0 is read.
    if (! juce::Base64::convertFromBase64 (decoded, body) || decoded.getDataSize() == 0)
        return false;

    return static_cast<const unsigned char*> (decoded.getData())[0] == 0x30;
}
} // namespace sonvella
