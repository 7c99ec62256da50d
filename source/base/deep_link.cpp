/*
 * Reads the query of a deep-link URL into decoded key and value pairs, and writes a copy of the
 * URL fit for the log with the value of any "code" key replaced. Both split the text after the
 * first "?" on "&" through one helper, so they agree on what a piece and a key are.
 */
#include "base/deep_link.h"

namespace sonvella
{
namespace
{
    juce::String decode_query_part (const juce::String& text)
    {
        return juce::URL::removeEscapeChars (text);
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
    // Keys compare ignoring case, and set overwrites an existing key, so for "?a=1&A=2" one pair
    // remains, holding the later value 2.
    juce::StringPairArray pairs (true);
    const auto question = url.indexOfChar ('?');

    if (question < 0)
        return pairs;

    for_each_query_pair (url.substring (question + 1), [&pairs] (const juce::String& piece, int equals)
    {
        // A piece with no "=", or one that starts with it, has no key and is dropped.
        if (equals > 0)
            pairs.set (decode_query_part (piece.substring (0, equals)), decode_query_part (piece.substring (equals + 1)));
    });

    return pairs;
}

juce::String redact_deep_link (const juce::String& url)
{
    const auto question = url.indexOfChar ('?');

    if (question < 0)
        return url;

    const auto query = url.substring (question + 1);
    juce::String redacted = url.substring (0, question + 1);
    bool first = true;

    for_each_query_pair (query, [&redacted, &first] (const juce::String& piece, int equals)
    {
        if (! first)
            redacted << '&';

        first = false;

        // The key is matched after decoding but written back raw, so "?code=abc&s=1" becomes
        // "?code=REDACTED&s=1" and "c%6Fde=x" is caught too.
        if (equals > 0 && decode_query_part (piece.substring (0, equals)).equalsIgnoreCase ("code"))
            redacted << piece.substring (0, equals + 1) << "REDACTED";
        else
            redacted << piece;
    });

    return redacted;
}
} // namespace sonvella
