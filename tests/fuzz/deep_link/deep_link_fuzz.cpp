// The link reader and the link's logged form together: any bytes as a "sonvella://" link. Every
// "&"-separated piece of the query in which parse_query finds a "code" must be logged as
// "<key>=REDACTED", every other piece exactly as it stands, so no code value parse_query finds
// survives in the redacted text and the redacted link reads back with every other pair intact.
#include "base/text/deep_link.h"
#include "base/text/strict_text.h"

#include "fuzz/fuzz_support.h"

#include <cstring>

using namespace sonvella;

FUZZ_ENVIRONMENT()

namespace
{
constexpr const char* NOT_TEXT = "(a link that is not UTF-8 text)";

juce::StringArray pieces_of (const juce::String& query)
{
    // Split at every "&", keeping empty pieces, as the reader does.
    juce::StringArray pieces;
    int start = 0;

    for (;;)
    {
        const auto end = query.indexOfChar (start, '&');
        pieces.add (end < 0 ? query.substring (start) : query.substring (start, end));

        if (end < 0)
            return pieces;

        start = end + 1;
    }
}

// parse_query's reading of one piece on its own.
juce::StringPairArray pairs_of_piece (const juce::String& piece)
{
    return parse_query ("?" + piece);
}

void check_link (const juce::String& url)
{
    const auto pairs = parse_query (url);
    const auto redacted = redact_deep_link (url);

    // Text that is not UTF-8 is read no further than its bytes (JUCE's own character walks may
    // run past the end of such a text): no pairs, and a fixed line for the log.
    if (! is_strict_utf8 (url.toRawUTF8(), std::strlen (url.toRawUTF8())))
    {
        FUZZ_CHECK (pairs.size() == 0, "pairs read from a text that is not UTF-8");
        FUZZ_CHECK (redacted == NOT_TEXT, "a text that is not UTF-8 was shown");
        return;
    }

    const auto detail = url.substring (0, 300).quoted() + " -> " + redacted.substring (0, 300).quoted();

    FUZZ_CHECK (is_strict_text (redacted), detail);
    const auto question = url.indexOfChar ('?');

    if (question < 0)
    {
        FUZZ_CHECK (redacted == url && pairs.size() == 0, detail);
        return;
    }

    FUZZ_CHECK (redacted.startsWith (url.substring (0, question + 1)), detail);

    const auto pieces = pieces_of (url.substring (question + 1));
    const auto redacted_pieces = pieces_of (redacted.substring (question + 1));
    FUZZ_CHECK (pieces.size() == redacted_pieces.size(), detail);

    for (int i = 0; i < pieces.size(); ++i)
    {
        const auto& piece = pieces[i];
        const auto& shown = redacted_pieces[i];
        const auto equals = piece.indexOfChar ('=');
        const auto raw_key = equals > 0 ? piece.substring (0, equals) : juce::String();

        if (pairs_of_piece (piece).containsKey ("code"))
        {
            FUZZ_CHECK (shown == raw_key + "=REDACTED", detail + " at piece " + piece.quoted());
            continue;
        }

        // A key that reads as "code" with a value that does not decode is hidden too; any other
        // piece is shown as it stands.
        const auto code_key = equals > 0 && pairs_of_piece (raw_key + "=x").containsKey ("code");
        FUZZ_CHECK (shown == piece || (code_key && shown == raw_key + "=REDACTED"), detail + " at piece " + piece.quoted());
    }

    // Read back, the redacted link holds the same pairs, with "REDACTED" for the code.
    const auto shown_pairs = parse_query (redacted);

    for (const auto& key : pairs.getAllKeys())
    {
        const auto expected = key.equalsIgnoreCase ("code") ? juce::String ("REDACTED") : pairs[key];
        FUZZ_CHECK (shown_pairs.containsKey (key) && shown_pairs[key] == expected, detail + " at key " + key.quoted());
    }

    // Redacting twice changes nothing more.
    FUZZ_CHECK (redact_deep_link (redacted) == redacted, detail);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FUZZ_INPUT_BEGINS();
    const auto bytes = fuzz::bytes_of (data, size);

    // As the link arrives (text checked at the door) and as text made without a check.
    if (const auto text = strict_utf8_text (bytes.data(), bytes.size()))
        check_link (*text);

    check_link (fuzz::lenient_text (bytes));
    return 0;
}
