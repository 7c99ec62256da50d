#include "base/text/deep_link.h"

#include "base/text/strict_text.h"

#include <optional>

namespace sonvella
{
namespace
{
// "+" becomes a space and "%" with two hex digits that byte, as juce::URL::removeEscapeChars
// does; a "%" without two hex digits stays as it is. The decoded bytes count only when they
// are UTF-8 text without NUL: "%00" or a lone "%ff" would otherwise make a text that is cut
// short or read differently by different parts of the framework.
std::optional<juce::String> decode_query_part (const juce::String& text)
{
    const auto* in = text.toRawUTF8();
    const auto size = text.getNumBytesAsUTF8();
    juce::MemoryOutputStream out (size);

    for (size_t i = 0; i < size; ++i)
    {
        const auto c = in[i];

        if (c == '+')
        {
            out.writeByte (' ');
            continue;
        }

        if (c == '%' && i + 2 < size)
        {
            const auto high = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) in[i + 1]);
            const auto low = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) in[i + 2]);

            if (high >= 0 && low >= 0)
            {
                out.writeByte ((char) ((high << 4) | low));
                i += 2;
                continue;
            }
        }

        out.writeByte (c);
    }

    return strict_utf8_text (out.getData(), out.getDataSize());
}

bool is_code_key (const juce::String& raw_key)
{
    const auto key = decode_query_part (raw_key);
    return key.has_value() && key->equalsIgnoreCase ("code");
}

// Calls visit (piece, index of its first "=" or -1) for each "&"-separated piece of the query.
template <typename VISIT_T>
void for_each_query_pair (const juce::String& query, VISIT_T&& visit)
{
    int start = 0;

    for (;;)
    {
        const auto end = query.indexOfChar (start, '&');
        const auto piece = end < 0 ? query.substring (start) : query.substring (start, end);
        visit (piece, piece.indexOfChar ('='));

        if (end < 0)
            return;

        start = end + 1;
    }
}
} // namespace

juce::StringPairArray parse_query (const juce::String& url)
{
    juce::StringPairArray pairs (true);

    // Nothing of a text that is not UTF-8 is read, not even where its "?" is.
    if (! is_strict_text (url))
        return pairs;

    const auto question = url.indexOfChar ('?');

    if (question < 0)
        return pairs;

    for_each_query_pair (url.substring (question + 1), [&pairs] (const juce::String& piece, int equals) {
        if (equals <= 0)
            return;

        const auto key = decode_query_part (piece.substring (0, equals));
        const auto value = decode_query_part (piece.substring (equals + 1));

        if (key.has_value() && value.has_value())
            pairs.set (*key, *value);
    });

    return pairs;
}

juce::String redact_deep_link (const juce::String& url)
{
    // Character positions in a text that is not UTF-8 cannot be trusted: nothing of it is shown.
    if (! is_strict_text (url))
        return "(a link that is not UTF-8 text)";

    const auto question = url.indexOfChar ('?');

    if (question < 0)
        return url;

    const auto query = url.substring (question + 1);
    juce::String redacted = url.substring (0, question + 1);
    bool first = true;

    // Whether a value is hidden depends on its key alone, so the logged text never changes with the
    // value: whatever a code holds, its link is logged the same.
    for_each_query_pair (query, [&redacted, &first] (const juce::String& piece, int equals) {
        if (! first)
            redacted << '&';

        first = false;

        if (equals > 0 && is_code_key (piece.substring (0, equals)))
            redacted << piece.substring (0, equals + 1) << "REDACTED";
        else
            redacted << piece;
    });

    return redacted;
}
} // namespace sonvella
